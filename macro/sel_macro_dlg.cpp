/*
 * Builds the macro picker on CSelProfileDlg with its title, names and preselected row.
 */
#include "macro/sel_macro_dlg.h"

namespace macro {

CSelMacroDlg::CSelMacroDlg(QWidget* parent, QStringList names, int preselected)
    : CSelProfileDlg(parent, kTitle, std::move(names), preselected) {}

}  // namespace macro
