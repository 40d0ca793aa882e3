#pragma once
// A simpler image button: a pressed picture that also serves the latched
// look, an optional shape, captions in one of five placements, and an
// optional toggle-on-click mode (the owner's check boxes). It reports its
// clicks as WM_COMMAND with control id 0 and its window id, and posts 1153
// (WM_USER+129) to its owner when the pointer enters it.
#include <QAbstractButton>
#include <QImage>

#include "controls/control_support.h"
#include "skin/skin.h"

namespace controls {

class CBitmapBtn2 : public QAbstractButton {
    Q_OBJECT
public:
    explicit CBitmapBtn2(QWidget* parent = nullptr);

    HWND Handle() const { return hwnd_; }
    void SetOwnerWindow(HWND owner) { owner_ = owner; }
    HWND OwnerWindow() const;

    // Latched look, and whether a click flips it.
    bool latched = false;
    bool toggleOnClick = false;

    void SetLatched(bool state);
    bool IsLatched() const { return latched; }

    // State pictures cut from window-sized sources at `rect`.
    void SetStateImages(const QImage& normal, const QImage& hover, const QImage& pressed,
                        const QImage& disabled, const QRect& rect);
    // The same from a window's tiled pictures.
    void SetStateImages(const skin::ScreenTiles& from, const QRect& rect);
    void SetStatePictures(const QImage& normal, const QImage& hover, const QImage& pressed,
                          const QImage& disabled);
    // Shapes the button by a mask picture (white is cut away); a null
    // picture removes the shape.
    void SetMaskPicture(const QImage& mask);

    void SetCaption(const QString& text);
    QString GetCaption() const { return caption_; }
    void SetToolTip(const QString& text, bool activate);
    void SetTextRect(int left, int top, int right, int bottom);
    // 0 left, 1 centred, 2 centred leaving 35 pixels on the right, 3 centred
    // leaving 15, 4 left 5 pixels in; other values draw no caption.
    void SetTextAlign(int mode);
    void SetLeftOffset(int offset);
    void SetFontHeight(int height);
    void SetBold(bool bold);
    void SetTextColours(COLORREF normal, COLORREF hover, COLORREF pressed);

    QImage Compose() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void SendClick();

    HWND hwnd_ = 0;
    HWND owner_ = 0;
    bool hover_ = false;
    skin::StateImages images_;
    QImage mask_;
    QString caption_;
    QRect textRect_;
    bool useTextRect_ = false;
    int textAlign_ = 1;
    int leftOffset_ = 0;
    int fontHeight_ = 18;
    int fontWeight_ = 400;
    COLORREF normalColour_ = 0xFFFFFF;
    COLORREF hoverColour_ = 0xFFFFFF;
    COLORREF pressedColour_ = 0xFFFFFF;
};

}  // namespace controls
