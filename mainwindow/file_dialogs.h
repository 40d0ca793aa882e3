#pragma once
// The file choosers the main window runs; each kind has its own filter and
// starting folder.
namespace mainwindow {

enum class FileDialog {
    ProfilePicture,
    Background,
    ImportConfiguration,
    ExportConfiguration,
    ImportMacro,
    ExportMacro,
    ImportRecoil,
    ExportRecoil,
    Program,
};

}  // namespace mainwindow
