#pragma once
// The dialog in which the user picks one of the recoil patterns for a mouse
// button: the macro selection's window listing the patterns' names (see
// dialogs::CSelProfileDlg). exec() returns 1 with Chosen() the picked list
// position, 2 when the user cancelled.
#include "dialogs/sel_profile_dlg.h"

namespace recoil {

class CSelPressureGunDlg : public dialogs::CSelProfileDlg {
public:
    static constexpr const char* kTitle = "Talvex_SelectPressureGun";

    // `names` in the recoil list's order; `preselected` is the position shown
    // chosen (the first row when it is not in the list).
    CSelPressureGunDlg(QWidget* parent, QStringList names, int preselected);
};

}  // namespace recoil
