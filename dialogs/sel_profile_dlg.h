#pragma once
// The dialog in which the user picks one of their profiles (a macro, a
// recoil pattern) for a mouse button: a list of the profile names, OK and
// cancel. exec() returns 1 with Chosen() the picked list position, 2 when the
// user cancelled. The kinds differ only in the title the window is
// registered under and in the names they list.
#include <QStringList>

#include <utility>

#include "dialogs/skinned_dialog.h"

namespace controls {
class CBitmapBtn;
class CListBoxEx;
}  // namespace controls

namespace dialogs {

class CSelProfileDlg : public CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int kConfirmed = 1;
    static constexpr int kCancelled = 2;

    // `names` in list order; `preselected` is the position shown chosen
    // (the first row when it is not in the list).
    CSelProfileDlg(QWidget* parent, const char* title, QStringList names, int preselected);

    void Skin() override;
    // Cancel, close, Escape and WM_CLOSE all end with kCancelled.
    void reject() override { done(kCancelled); }
    // The chosen list position; -1 when none.
    int Chosen() const { return chosen_; }
    controls::CListBoxEx* List() const { return list_; }
    controls::CBitmapBtn* ConfirmButton() const { return confirm_; }
    controls::CBitmapBtn* CancelButton() const { return cancel_; }
    controls::CBitmapBtn* CloseButton() const { return close_; }

protected:
    void PaintContents(QPainter& painter) const override;
    platform::LRESULT OnOtherMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) override;

private:
    void Confirm();

    QStringList names_;
    int chosen_ = 0;
    controls::CListBoxEx* list_ = nullptr;
    controls::CBitmapBtn* close_ = nullptr;
    controls::CBitmapBtn* cancel_ = nullptr;
    controls::CBitmapBtn* confirm_ = nullptr;
};

// A selection dialog registered under `Title` (a kind of profile).
template <const char* Title>
class CSelProfileDlgOf : public CSelProfileDlg {
public:
    static constexpr const char* kTitle = Title;

    CSelProfileDlgOf(QWidget* parent, QStringList names, int preselected)
        : CSelProfileDlg(parent, Title, std::move(names), preselected) {}
};

}  // namespace dialogs
