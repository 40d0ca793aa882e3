// recoil-preview: the recoil editor or the recoil selection drawn with the
// skin of the program folder (FENNIMO_PROGRAM_DIR when set, otherwise the
// folder of this program).
//
//     recoil-preview LANGUAGE WHAT
//
// LANGUAGE is a language id (1 English, 2 Traditional Chinese, any other
// Simplified Chinese); WHAT is "editor-1" (a preset: one shot), "editor-8"
// (a pattern of eight shots) or "select". Nothing is saved: the recoil file
// is a temporary one.
#include <QApplication>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

#include "recoil/dlg_pressure_gun_set.h"
#include "recoil/sel_pressure_gun_dlg.h"
#include "store/macro_files.h"
#include "tools/preview-support/preview_support.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    preview::UsePreviewSkin(argc, argv);
    const char* what = argc > 2 ? argv[2] : "editor-8";

    QTemporaryDir temp;
    const std::string file = temp.filePath(QStringLiteral("PressureGun.ini")).toStdString();
    const std::vector<recoil::Shot> shots = {{120, -12, 0}, {110, -15, 3}, {100, -18, -4}, {95, -20, 6},
                                             {90, -22, -8}, {85, -25, 10}, {80, -28, -12}, {75, -30, 15}};
    // A preview of a file it could not write would show something else.
    if (!WriteAllPresets(file).LogIfFailed(file) ||
        !WriteRecoilProfile(file, 8, u"Spray 8", recoil::EncodeShots(8, shots), 8, 0, 0).LogIfFailed(file) ||
        !AppendToList(file, 8).LogIfFailed(file))
        return 1;

    if (std::strcmp(what, "select") == 0) {
        QStringList names;
        for (const ProfileListEntry& e : ReadProfileList(file, ProfileKind::Recoil))
            names << QString::fromUtf16(e.name.data(), static_cast<qsizetype>(e.name.size()));
        recoil::CSelPressureGunDlg dialog(nullptr, names, 3);
        return dialog.exec();
    }
    recoil::CDlgPressureGunSet editor(nullptr, file);
    editor.Prepare(std::strcmp(what, "editor-1") == 0 ? 0 : 8);
    editor.SetBackgroundLayer(recoil::CDlgPressureGunSet::DefaultBackgroundLayer());
    return editor.exec();
}
