/*
 * Lets the user pick one name from a list: Skin() places the close, cancel and OK buttons and the
 * list, the list's choice message updates chosen_, and OK ends with kConfirmed only when chosen_
 * is a valid row. Every other way out ends with kCancelled through reject().
 */
#include "dialogs/sel_profile_dlg.h"

#include <QPainter>

#include "controls/bitmap_btn.h"
#include "dialogs/layout_keys.h"
#include "controls/list_box_ex.h"

namespace dialogs {

namespace {
namespace keys = layout::selection;
using layout::Key;
constexpr std::uint32_t kListChoiceMsg = msg::WM_USER + 12320;  // 13344
}  // namespace

CSelProfileDlg::CSelProfileDlg(QWidget* parent, const char* title, QStringList names, int preselected)
    : CSkinnedDialog(parent, title, keys::kPositions), names_(std::move(names)) {
    // A preselection outside the list falls back to row 0. With an empty list row 0 is still
    // invalid, so Confirm() later cancels.
    chosen_ = preselected >= 0 && preselected < names_.size() ? preselected : 0;
}

void CSelProfileDlg::Skin() {
    BeginSkin(keys::kScreen);
    PlaceButton(close_, keys::kClose, [this] { reject(); }, false);
    PlaceButton(cancel_, keys::kCancel, [this] { reject(); });
    PlaceButton(confirm_, keys::kOk, [this] { Confirm(); });
    // This is checked before placing because PlaceControl makes the list only on the first run,
    // and a later re-skin must not add the names a second time.
    const bool made = list_ == nullptr;
    skin::PlaceControl(this, list_, keys::kPositions, Key(keys::kList), [](QWidget* p) { return new controls::CListBoxEx(p); });
    if (made) {
        list_->SetSkinColours();
        list_->SetTallItems();
        list_->SetWhiteText();
        for (const QString& name : names_) list_->AddItem(name);
        if (chosen_ < list_->GetCount()) list_->SetCurSel(chosen_);
    }
    EndSkin();
}

void CSelProfileDlg::Confirm() {
    // With nothing to pick there is nothing to assign.
    if (chosen_ < 0 || chosen_ >= names_.size()) {
        reject();
        return;
    }
    done(kConfirmed);
}

void CSelProfileDlg::PaintContents(QPainter& p) const {
    p.setPen(Qt::white);
    p.setFont(skin::SkinFont(21));
    skin::DrawLayoutText(keys::kPositions, Key(keys::kTitle), p, skin::kTextWordBreak | skin::kTextEndEllipsis | skin::kTextNoPrefix);
}

platform::LRESULT CSelProfileDlg::OnOtherMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) {
    if (msg == kListChoiceMsg) {
        const auto row = static_cast<int>(static_cast<std::intptr_t>(wParam));
        // Rows outside the list, such as -1, are ignored and the earlier choice stays.
        if (row >= 0 && row < names_.size()) chosen_ = row;
        return 0;
    }
    return CSkinnedDialog::OnOtherMessage(msg, wParam, lParam);
}

}  // namespace dialogs
