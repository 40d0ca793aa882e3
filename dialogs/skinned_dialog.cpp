/*
 * Hosts a skinned, frameless, modal dialog. The constructor registers the window so that numbered
 * messages reach OnMessage(). The first show runs the subclass's Skin() and centres the dialog,
 * and every paint comes from Compose(). OnMessage() turns WM_CLOSE, menu choices and button clicks
 * into the virtual hooks or into the click table that PlaceButton() and OnClick() fill; any other
 * message goes to OnOtherMessage().
 */
#include "dialogs/skinned_dialog.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "dialogs/dialog_support.h"
#include "dialogs/layout_keys.h"
#include "skin/skin.h"

namespace dialogs {

using controls::CBitmapBtn;
using controls::CBtnMenu;

CSkinnedDialog::CSkinnedDialog(QWidget* parent, const char* title, std::string_view positions)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), positions_(positions) {
    setWindowTitle(QString::fromLatin1(title));
    setModal(true);
    // A skin may shape the dialog ("Mask"); it is read when it is shown.
    skin::PrepareShapedWindow(this);
    hwnd_ = platform::RegisterWindow(title, this, [this](std::uint32_t m, controls::WPARAM w, controls::LPARAM l) {
        return OnMessage(m, w, l);
    });
    controls::SetWindowHandle(this, hwnd_);
}

// Closes a still-open menu owned by this dialog so that it does not stay open once its owner is
// destroyed.
CSkinnedDialog::~CSkinnedDialog() { CloseOwnMenu(); }

void CSkinnedDialog::BeginSkin(std::string_view screen, std::string_view maskScreen) {
    skin_.Begin(this, screen, maskScreen);
}

void CSkinnedDialog::EndSkin() {
    skin_.End();
    // Marks skinning as done, so later shows skip both Skin() and the centring.
    skinned_ = true;
    update();
}

skin::LayoutItem CSkinnedDialog::PlaceButton(CBitmapBtn*& button, std::string_view key, Handler onClick,
                                             bool captioned) {
    skin::LayoutItem item = skin::PlaceControl(this, button, positions_, key, [](QWidget* p) { return new CBitmapBtn(p); });
    skin_.CutStateImages(button, button->StatePictures(), item.rect);
    if (captioned) {
        const QString text = QString::fromStdString(item.text);
        button->SetCaption(text);
        button->SetToolTip(text, true);
    }
    // The table is keyed by the button's window handle. A re-skin places the same button again and
    // so replaces its handler instead of adding a second one.
    clicks_[button->Handle()] = std::move(onClick);
    return item;
}

skin::LayoutItem CSkinnedDialog::PlaceButton(CBitmapBtn*& button, int key, Handler onClick, bool captioned) {
    return PlaceButton(button, layout::Key(key), std::move(onClick), captioned);
}

void CSkinnedDialog::CloseOwnMenu() {
    // Only a menu whose owner is this dialog's window is closed; a menu opened by another window
    // stays open.
    if (CBtnMenu* menu = CBtnMenu::Current(); menu && menu->Owner() == hwnd_) CBtnMenu::CloseCurrent();
}

QImage CSkinnedDialog::Compose() const {
    QImage canvas = skin::WidgetCanvas(this, size(), Qt::black);
    QPainter p(&canvas);
    if (!skin_.Background().isNull()) p.drawImage(0, 0, skin_.Background());
    PaintContents(p);
    // This is done last, so anything PaintContents() drew into the cut-away of a shaped skin is
    // cleared as well.
    skin_.ClearOutside(p);
    return canvas;
}

void CSkinnedDialog::showEvent(QShowEvent* e) {
    if (!skinned_) {
        Skin();
        CenterOverOwner(this);
    }
    QDialog::showEvent(e);
}

void CSkinnedDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Compose());
}

void CSkinnedDialog::mousePressEvent(QMouseEvent* e) {
    CloseOwnMenu();
    QDialog::mousePressEvent(e);
}

// Messages that no subclass handles are answered with 0.
platform::LRESULT CSkinnedDialog::OnOtherMessage(std::uint32_t, controls::WPARAM, controls::LPARAM) { return 0; }

platform::LRESULT CSkinnedDialog::OnMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) {
    switch (msg) {
    case controls::WM_CLOSE:
        OnCloseMessage();
        return 0;
    case controls::kMenuChoiceMsg:
        // The chosen item number travels in the high word of lParam.
        OnMenuChoice(static_cast<int>(controls::HighWord(static_cast<std::uintptr_t>(lParam))));
        return 0;
    case controls::WM_COMMAND: {
        // Only button clicks are dispatched; other command notifications are answered with 0.
        if (controls::HighWord(wParam) != controls::BN_CLICKED) return 0;
        // A command closes an open menu first; a menu button then opens a
        // fresh one, so two presses in a row leave one menu.
        CloseOwnMenu();
        const auto from = static_cast<controls::HWND>(lParam);
        if (const auto it = clicks_.find(from); it != clicks_.end()) {
            // The handler may end the dialog; take a copy first.
            const Handler run = it->second;
            if (run) run();
        }
        return 0;
    }
    default:
        return OnOtherMessage(msg, wParam, lParam);
    }
}

}  // namespace dialogs
