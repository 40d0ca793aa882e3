#include "dialogs/sel_profile_dlg.h"

#include <QPainter>

#include "controls/bitmap_btn.h"
#include "controls/list_box_ex.h"

namespace dialogs {

namespace {
constexpr const char* kPositions = "SEL_MACRO_POS";
constexpr const char* kScreen = "SEL_MACRO_SCREEN";
constexpr std::uint32_t kListChoiceMsg = msg::WM_USER + 12320;  // 13344
}  // namespace

CSelProfileDlg::CSelProfileDlg(QWidget* parent, const char* title, QStringList names, int preselected)
    : CSkinnedDialog(parent, title, kPositions), names_(std::move(names)) {
    chosen_ = preselected >= 0 && preselected < names_.size() ? preselected : 0;
}

void CSelProfileDlg::Skin() {
    BeginSkin(kScreen);
    PlaceButton(close_, "1", [this] { reject(); }, false);
    PlaceButton(cancel_, "2", [this] { reject(); });
    PlaceButton(confirm_, "3", [this] { Confirm(); });
    const bool made = list_ == nullptr;
    skin::PlaceControl(this, list_, kPositions, "6", [](QWidget* p) { return new controls::CListBoxEx(p); });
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
    skin::DrawLayoutText(kPositions, "11", p, skin::kTextWordBreak | skin::kTextEndEllipsis | skin::kTextNoPrefix);
}

platform::LRESULT CSelProfileDlg::OnOtherMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) {
    if (msg == kListChoiceMsg) {
        const auto row = static_cast<int>(static_cast<std::intptr_t>(wParam));
        if (row >= 0 && row < names_.size()) chosen_ = row;
        return 0;
    }
    return CSkinnedDialog::OnOtherMessage(msg, wParam, lParam);
}

}  // namespace dialogs
