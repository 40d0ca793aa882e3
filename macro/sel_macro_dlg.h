#pragma once
// The dialog in which the user picks one of their macros for a mouse
// button (see dialogs::CSelProfileDlg).
#include "dialogs/sel_profile_dlg.h"

namespace macro {

class CSelMacroDlg : public dialogs::CSelProfileDlg {
public:
    static constexpr const char* kTitle = "Talvex_SelectMacro";

    CSelMacroDlg(QWidget* parent, QStringList names, int preselected);
};

}  // namespace macro
