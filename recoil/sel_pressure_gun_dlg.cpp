/*
 * Builds the recoil pattern picker on the shared profile picker.
 */
#include "recoil/sel_pressure_gun_dlg.h"

namespace recoil {

CSelPressureGunDlg::CSelPressureGunDlg(QWidget* parent, QStringList names, int preselected)
    : CSelProfileDlg(parent, kTitle, std::move(names), preselected) {}

}  // namespace recoil
