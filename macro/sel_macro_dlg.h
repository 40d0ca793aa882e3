#pragma once
// The dialog in which the user picks one of their macros for a mouse
// button (see dialogs::CSelProfileDlg).
#include "dialogs/sel_profile_dlg.h"

namespace macro {

inline constexpr char kSelMacroTitle[] = "Talvex_SelectMacro";
using CSelMacroDlg = dialogs::CSelProfileDlgOf<kSelMacroTitle>;

}  // namespace macro
