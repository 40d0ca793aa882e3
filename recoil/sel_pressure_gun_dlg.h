#pragma once
// The dialog in which the user picks one of the recoil patterns for a mouse
// button: the macro selection's window listing the patterns' names (see
// dialogs::CSelProfileDlg), registered under a title of its own.
#include "dialogs/sel_profile_dlg.h"

namespace recoil {

inline constexpr char kSelPressureGunTitle[] = "Talvex_SelectPressureGun";
using CSelPressureGunDlg = dialogs::CSelProfileDlgOf<kSelPressureGunTitle>;

}  // namespace recoil
