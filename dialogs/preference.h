#pragma once
// The preference dialog: the interface language and the on-screen notices.
// The language button opens a drop-down menu of the three languages; a
// choice re-skins this dialog and tells the main window to re-skin itself at
// once. The switch turns the service's on-screen notices on or off. The
// caller decides after the dialog ends which values stay in force.
//
// The window is titled "Talvex_Preference" and registered under that title,
// so the main window can close it with WM_CLOSE and pass on 1322 (which it
// ignores).
#include <functional>
#include <string_view>

#include "dialogs/skinned_dialog.h"

namespace controls {
class CBitmapBtn;
}

namespace dialogs {

// Draws the text of a layout entry with the painter's font and pen: a text
// of one line as DrawLayoutText does (centred in its rectangle's height); a
// text of several lines from the rectangle's top, so that the one-line
// centring does not push its last line out; a text that cannot fit on one
// line shortened with an ellipsis. `align` is kTextLeft, kTextCenter or
// kTextRight.
void DrawFittedLayoutText(QPainter& painter, std::string_view section, std::string_view key, unsigned align);

class CPreference : public CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int kConfirmed = 1;
    static constexpr int kCancelled = 2;
    static constexpr const char* kTitle = "Talvex_Preference";

    explicit CPreference(QWidget* parent = nullptr);

    // Set before the dialog runs, read back after it confirmed.
    int languageId = 2;
    // "Show_OSD": 1 shows notices; anything else is shown as off.
    int onScreenDisplay = 1;

    // Called after every language change inside the dialog, once the new
    // layout file is current and this dialog has re-skinned itself.
    std::function<void()> onLanguageChanged;

    // The window skinning procedure (done on first show; again after each
    // language choice).
    void Skin() override;
    // Opens the language menu (what the language button does).
    void OpenLanguageMenu();

    controls::CBitmapBtn* CloseButton() const { return close_; }
    controls::CBitmapBtn* ConfirmButton() const { return confirm_; }
    controls::CBitmapBtn* LanguageButton() const { return language_; }
    // The switch as it is shown now (the off or the on picture).
    controls::CBitmapBtn* NoticeSwitch() const;
    void reject() override;

protected:
    void PaintContents(QPainter& painter) const override;
    void OnMenuChoice(int item) override;

private:
    void ChooseLanguage(int item);
    void SetOnScreenDisplay(int value);
    controls::CBitmapBtn* close_ = nullptr;
    controls::CBitmapBtn* confirm_ = nullptr;
    controls::CBitmapBtn* language_ = nullptr;
    controls::CBitmapBtn* noticesOff_ = nullptr;
    controls::CBitmapBtn* noticesOn_ = nullptr;
};

}  // namespace dialogs
