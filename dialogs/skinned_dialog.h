#pragma once
// The base of every skinned dialog: a frameless modal window registered
// under its title (so other windows find it and close it with WM_CLOSE),
// skinned from its screen section on first show and centred over its owner,
// painted in one picture (screen picture, the dialog's own drawings, the
// cut-away of a shaped skin left transparent), its drop-down menu closed by
// any press or command, and its image buttons' clicks dispatched through a
// table filled where each button is placed.
//
// A dialog derives from it, places its controls in Skin() between
// BeginSkin() and EndSkin() with PlaceButton(), draws its texts in
// PaintContents() and answers any other message in OnOtherMessage().
#include <QDialog>
#include <QImage>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "controls/control_support.h"
#include "skin/skin.h"

namespace controls {
class CBitmapBtn;
}

namespace dialogs {

class CSkinnedDialog : public QDialog {
    Q_OBJECT
public:
    // `title` is the registered window title, `positions` the position
    // section of the dialog's controls.
    CSkinnedDialog(QWidget* parent, const char* title, std::string_view positions);
    ~CSkinnedDialog() override;

    // The skinning procedure: done on first show, again whenever the layout
    // changes (a language switch).
    virtual void Skin() = 0;

    controls::HWND Handle() const { return hwnd_; }
    // The whole dialog as it paints.
    QImage Compose() const;
    // Handles one numbered message, as every message to the dialog does.
    platform::LRESULT OnMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam);

protected:
    using Handler = std::function<void()>;

    void BeginSkin(std::string_view screen, std::string_view maskScreen = {});
    void EndSkin();
    // Places (and on the first run makes) the image button of entry `key`,
    // cuts its states from the screen pictures, gives it the entry's text as
    // caption and tip when `captioned`, and runs `onClick` for its clicks.
    skin::LayoutItem PlaceButton(controls::CBitmapBtn*& button, std::string_view key, Handler onClick,
                                 bool captioned = true);
    // The same for an entry named in dialogs/layout_keys.h.
    skin::LayoutItem PlaceButton(controls::CBitmapBtn*& button, int key, Handler onClick, bool captioned = true);
    // Runs `onClick` for the clicks of a control placed otherwise (any
    // control that reports WM_COMMAND with its window id).
    void OnClick(controls::HWND from, Handler onClick) { clicks_[from] = std::move(onClick); }
    std::string_view Positions() const { return positions_; }
    const skin::WindowSkin& WindowSkin() const { return skin_; }
    bool Skinned() const { return skinned_; }

    // Closes the drop-down menu this dialog opened, when one is open.
    void CloseOwnMenu();

    // The dialog's own drawings over its screen picture.
    virtual void PaintContents(QPainter& painter) const = 0;
    // WM_CLOSE: cancels by default.
    virtual void OnCloseMessage() { reject(); }
    // A drop-down menu's choice (item number).
    virtual void OnMenuChoice(int item) { (void)item; }
    // Every other message.
    virtual platform::LRESULT OnOtherMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam);

    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    controls::HWND hwnd_ = 0;
    std::string positions_;
    skin::WindowSkin skin_;
    bool skinned_ = false;
    std::map<controls::HWND, Handler> clicks_;
};

}  // namespace dialogs
