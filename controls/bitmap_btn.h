#pragma once
// The image buttons: push buttons that paint themselves from state
// pictures cut from their window's pictures. CBitmapBtn is the base of every
// one of them; CBitmapListBtn (a drop-down menu row) and CPngListBtn (the PNG
// buttons of the main window pages) derive from it through CBitmapBtnEx and
// only paint differently; CBitmapBtn2 (controls/bitmap_btn2.h) clicks the
// platform's way and can toggle. A lookup by window id needs one cast.
//
// Every button reports to its owner window through numbered messages, with
// control id 0 and its own window id: WM_COMMAND with BN_CLICKED after a
// release (at most one click per 500 ms), BN_DOUBLECLICKED on a double
// click, and, when press notifications are on, 4024 on press and 4025 on
// release. The owner is the nearest ancestor widget with a window id unless
// SetOwnerWindow names another.
#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <cstdint>

#include "controls/control_support.h"
#include "skin/skin.h"

namespace controls {

// The width at the right end of a drop-down button that its chevron takes:
// a caption ends before it.
inline constexpr int kDropDownChevronRoom = 28;

class CBitmapBtn : public QAbstractButton {
    Q_OBJECT
public:
    explicit CBitmapBtn(QWidget* parent = nullptr);
    ~CBitmapBtn() override;

    HWND Handle() const { return hwnd_; }
    // The window that receives the notifications (0: the nearest ancestor
    // with a window id).
    void SetOwnerWindow(HWND owner) { owner_ = owner; }
    HWND OwnerWindow() const;

    // Four state pictures cut from window-sized sources at one rectangle (an
    // empty source leaves that state's picture as it was).
    void SetStateImages(const QImage& normal, const QImage& hover, const QImage& pressed,
                        const QImage& disabled, const QRect& rect);
    // The same from a window's tiled pictures.
    void SetStateImages(const skin::ScreenTiles& from, const QRect& rect);
    // The four state pictures as they are.
    void SetStatePictures(const QImage& normal, const QImage& hover, const QImage& pressed,
                          const QImage& disabled);

    void SetCaption(const QString& text, int margin = 0, bool keepRightEdge = true);
    QString GetCaption() const { return caption_; }
    void SetToolTip(const QString& text, bool activate);

    void SetTextAlign(int mode);
    void ClearTextInsets();
    void SetTextInsets(int horizontal, int vertical);
    void SetTextRect(int left, int top, int right, int bottom);
    void SetFontHeight(int height);
    void SetBold(bool bold = true);
    void SetHoverTextColour(COLORREF colour);
    void ResetPressedTextColour();
    void SetTextColours(COLORREF normal, COLORREF second);
    void SetTextColours(COLORREF normal, COLORREF hover, COLORREF pressed);
    // Latched look; this family drops the hover look with it.
    virtual void SetLatched(bool state);
    bool IsLatched() const { return latched_; }
    void SetHover(bool state);
    bool IsHover() const { return hover_; }

    // Send 4024 on press and 4025 on release: the owner repeats the
    // button's command while it is held. Such a button also takes every
    // click, however quickly they follow each other (a second press within
    // the double-click time is a press like any other), because each click
    // is one step of what it changes.
    bool pressNotifications = false;

    // Text alignments.
    static constexpr int kAlignLeft = 0;
    static constexpr int kAlignCentre = 1;
    static constexpr int kAlignWrap = 100;
    static constexpr COLORREF kDisabledGrey = 0x7B7B7B;

    // The composed picture of the button as it paints now.
    virtual QImage Compose() const;
    // The state pictures, for the skinning helpers that cut them.
    skin::StateImages& StatePictures() { return images_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;

    // Sends WM_COMMAND with `code` and this button's id to the owner.
    void SendCommand(std::uint32_t code);
    // Sends one of the press notifications to the owner.
    void SendNotification(std::uint32_t message);
    void ActivateOwner();
    // Message handler of the button's window.
    virtual platform::LRESULT OnMessage(std::uint32_t msg, WPARAM wParam, LPARAM lParam);
    // The default double click: one BN_DOUBLECLICKED per distinct tick.
    void HandleDoubleClick();


    QRect textRect_;
    bool useTextRect_ = false;
    bool latched_ = false;
    std::uint32_t lastClickTime_ = 0;
    bool hover_ = false;
    int textAlign_ = kAlignCentre;
    int insetX_ = 0;
    int insetY_ = 0;
    skin::StateImages images_;
    int captionMargin_ = 0;
    int fontWeight_ = 400;
    int fontHeight_ = 18;
    COLORREF hoverTextColour_ = 0xFFFFFF;
    bool keepRightEdge_ = true;
    COLORREF normalTextColour_ = 0xD0D0D0;
    COLORREF secondTextColour_ = 0x000000;
    // Disabled caption of the derived buttons; nothing sets it, so it keeps
    // the base class's grey.
    COLORREF thirdTextColour_ = kDisabledGrey;
    COLORREF pressedTextColour_ = 0xFFFFFF;
    QString caption_;

private:
    HWND hwnd_ = 0;
    HWND owner_ = 0;
};

// The intermediate base of the two list buttons.
class CBitmapBtnEx : public CBitmapBtn {
    Q_OBJECT
public:
    explicit CBitmapBtnEx(QWidget* parent = nullptr) : CBitmapBtn(parent) {}

    // Caption and margin of a row; repaints when one changed.
    void SetRowCaption(const QString& text, int margin);

protected:
    // Wheel away from the user scrolls the owner one line up, towards the
    // user one line down.
    void wheelEvent(QWheelEvent*) override;
};

// A row of the drop-down menu.
class CBitmapListBtn : public CBitmapBtnEx {
    Q_OBJECT
public:
    explicit CBitmapListBtn(QWidget* parent = nullptr) : CBitmapBtnEx(parent) {}

    // A resource picture drawn at the row's left (id 0: none; id 1 is
    // loaded for its width but not drawn).
    void SetRowPicture(int id, int xOffset, int yOffset);
    int RowPictureId() const { return pictureId_; }

    QImage Compose() const override;

    // Caption height for the system language: 23 for Arabic, 17 for
    // Japanese, otherwise the font height member.
    int CaptionFontHeight() const;

protected:
    void mouseMoveEvent(QMouseEvent*) override;

private:
    int pictureId_ = 0;
    int pictureX_ = 0;
    int pictureY_ = 0;
    QImage picture_;
};

// A PNG button of the main window pages: background cut from the page
// picture, state pictures with per-pixel alpha blended over it.
class CPngListBtn : public CBitmapBtnEx {
    Q_OBJECT
public:
    explicit CPngListBtn(QWidget* parent = nullptr) : CBitmapBtnEx(parent) {}

    // Cuts the background from the page picture at `rect`.
    void SetBackground(const QImage& page, const QRect& rect);
    // `right`: room kept free at the right end (a drop-down chevron).
    void SetTextOffsets(int left, int vertical, int right = 0);
    // Shapes the button with the mask picture at `path` (white is cut away).
    bool SetControlMask(const QString& path);

    QImage Compose() const override;

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    QImage background_;
    int leftOffset_ = 0;
    int verticalOffset_ = 0;
    int rightOffset_ = 0;
};

}  // namespace controls
