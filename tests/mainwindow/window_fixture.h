#pragma once
// A main window on the offscreen platform with private per-user folders, the
// real skin of the program folder, and recorders in place of every modal
// dialog and of the service start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>

#include "controls/bitmap_btn.h"
#include "controls/slider.h"
#include "dialogs/color_dlg.h"
#include "dialogs/preference.h"
#include "dialogs/skinned_dialog.h"
#include "controls/clr_edit.h"
#include "macro/dlg_macro_set.h"
#include "dialogs/programs_dlg.h"
#include "dialogs/sel_profile_dlg.h"
#include "macro/sel_macro_dlg.h"
#include "mainwindow/layout_keys.h"
#include "mainwindow/mzcfg_dlg.h"
#include "platform/paths/paths.h"
#include "skin/language.h"
#include "store/settings.h"
#include "store/wide_text.h"

namespace mwtest {

inline QApplication& EnsureApp() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "mainwindow_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's input devices must not go down with the
    // exit handlers.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The settings file as the window would read it.
inline SettingsRecord FileRecord(const std::string& path) {
    SettingsRecord r = ClearSettingsRecord();
    ReadSettings(path, r);
    ValidateSettings(r);
    return r;
}

inline std::u16string Name(const ProfileRecord& p) { return store::Text(p.name); }

// Whether a drop-down button's caption leaves its chevron alone: the right
// end looks the same with and without the caption, and the caption is
// drawn somewhere.
inline ::testing::AssertionResult CaptionClearOfChevron(controls::CBitmapBtn& b) {
    const QString caption = b.GetCaption();
    b.SetCaption(QString());
    const QImage bare = b.Compose();
    b.SetCaption(caption);
    const QImage shown = b.Compose();
    if (bare == shown) return ::testing::AssertionFailure() << "no caption drawn";
    for (int y = 0; y < shown.height(); ++y)
        for (int x = shown.width() - controls::kDropDownChevronRoom; x < shown.width(); ++x)
            if (bare.pixel(x, y) != shown.pixel(x, y))
                return ::testing::AssertionFailure() << "caption pixel under the chevron at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fennimo-mw-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Private folders for one test; the program folder is the build's.
class UserEnvironment {
public:
    UserEnvironment() {
        const std::string base = folder_.Path();
        for (const char* sub : {"/config", "/runtime", "/home", "/pictures"}) std::filesystem::create_directories(base + sub);
        std::filesystem::permissions(base + "/runtime", std::filesystem::perms::owner_all);
        setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
        setenv("HOME", (base + "/home").c_str(), 1);
        platform::SetProgramFolderForTesting(FENNIMO_PROGRAM_DIR);
        platform::CreateSettingsFolder();
    }
    std::string Base() const { return folder_.Path(); }

private:
    TempFolder folder_;
};

// What the window asked of its modal dialogs and of the service start.
struct Recorder {
    std::vector<int> warnings;
    std::vector<QString> warningDetails;
    int warnAnswer = 1;
    QString chosenFile;
    std::vector<mainwindow::CMzcfgDlg::FileDialog> fileDialogs;
    std::vector<QString> fileFolders;  // where each chooser was to start
    std::vector<QString> serviceStarts;
    std::function<int(dialogs::CPreference&)> preference;
    // The colour dialog: what it was opened with, and how the user ends it
    // (cancel when unset).
    std::vector<QString> colourCaptions;
    std::vector<std::uint32_t> colourStarts;
    std::function<int(dialogs::CColorDlg&)> colour;
    // The macro and recoil editors (closed without saving when unset).
    std::function<int(dialogs::CSkinnedDialog&)> editor;
    // The macro and recoil selection dialogs (cancelled when unset).
    std::function<int(dialogs::CSelProfileDlg&)> select;
    // The programs dialog (cancelled when unset).
    std::function<int(dialogs::CProgramsDlg&)> programs;
    // Any other dialog (cancelled when unset).
    std::function<int(QDialog&)> other;

    mainwindow::CMzcfgDlg::Hooks Hooks() {
        mainwindow::CMzcfgDlg::Hooks h;
        h.warn = [this](QWidget*, int kind, const QString& detail) {
            warnings.push_back(kind);
            warningDetails.push_back(detail);
            return warnAnswer;
        };
        h.chooseFile = [this](QWidget*, mainwindow::CMzcfgDlg::FileDialog kind, const QString& folder) {
            fileDialogs.push_back(kind);
            fileFolders.push_back(folder);
            return chosenFile;
        };
        h.startService = [this](const QString& path) { serviceStarts.push_back(path); };
        // Every dialog the window runs comes here; each is told apart by
        // its class.
        h.runDialog = [this](QDialog& dialog) {
            if (auto* d = dynamic_cast<dialogs::CPreference*>(&dialog)) return preference ? preference(*d) : 2;
            if (auto* d = dynamic_cast<dialogs::CColorDlg*>(&dialog)) {
                colourCaptions.push_back(d->captionText);
                colourStarts.push_back(d->pickedColour);
                return colour ? colour(*d) : 2;
            }
            if (auto* d = dynamic_cast<dialogs::CSelProfileDlg*>(&dialog)) return select ? select(*d) : 2;
            if (auto* d = dynamic_cast<dialogs::CProgramsDlg*>(&dialog)) return programs ? programs(*d) : 2;
            if (auto* d = dynamic_cast<dialogs::CSkinnedDialog*>(&dialog)) return editor ? editor(*d) : 2;
            return other ? other(dialog) : 2;
        };
        return h;
    }
};

class WindowTest : public ::testing::Test {
public:
    void SetUp() override { EnsureApp(); }
    // Makes the window (after the test has prepared files).
    mainwindow::CMzcfgDlg& Open() {
        window_.reset();
        window_ = std::make_unique<mainwindow::CMzcfgDlg>(nullptr, recorder_.Hooks());
        return *window_;
    }
    mainwindow::CMzcfgDlg& W() { return *window_; }
    // Sends a click of `button` as the control itself does: to the handle
    // it reports to.
    template <class Button>
    void Click(Button* button, std::uint32_t code = 0) {
        ASSERT_NE(button, nullptr);
        SendTo(button, msg::WM_COMMAND, static_cast<mainwindow::WPARAM>(code) << 16,
               static_cast<mainwindow::LPARAM>(button->Handle()));
    }
    // Sends a message to the handle `control` reports to (the page or panel
    // that made it), as the control or a menu it opened does.
    template <class Control>
    platform::LRESULT SendTo(Control* control, std::uint32_t message, mainwindow::WPARAM wParam, mainwindow::LPARAM lParam) {
        EXPECT_NE(control, nullptr);
        return control ? platform::SendMessage(control->OwnerWindow(), message, wParam, lParam) : 0;
    }
    // A choice of `item` (sub-item `sub`) from a menu of `control`'s part.
    template <class Control>
    void ChooseFromMenuOf(Control* control, std::uint32_t item, std::uint32_t sub = 0) {
        SendTo(control, controls::kMenuChoiceMsg, 0, static_cast<mainwindow::LPARAM>(item << 16 | sub));
    }
    // Controls found by their layout entry ("MAIN.14"), as anyone
    // inspecting the window finds them.
    template <class T = controls::CBitmapBtn>
    T* Control(const char* section, int key) {
        return W().findChild<T*>(QString::fromLatin1(section) + QLatin1Char('.') + QString::number(key));
    }
    controls::CBitmapBtn* MainButton(int key) { return Control(mainwindow::layout::kMain, key); }
    controls::CBitmapBtn* SlotPicture(int slot) {
        return Control(mainwindow::layout::kSync, mainwindow::layout::SlotPicture(slot));
    }
    controls::CBitmapBtn* SlotName(int slot) { return Control(mainwindow::layout::kSync, mainwindow::layout::SlotName(slot)); }
    controls::CBitmapBtn* ImportButton() { return Control(mainwindow::layout::kSync, mainwindow::layout::kImportProfile); }
    controls::CBitmapBtn* ExportButton() { return Control(mainwindow::layout::kSync, mainwindow::layout::kExportProfile); }
    // The slider of a slider id (10000 + 0..6).
    controls::CPngHSliderBar* Slider(int id) {
        using namespace mainwindow::layout;
        static constexpr int kKeys[] = {kPointerSpeedSlider, kWheelSpeedSlider, kDoubleClickSlider, kBrightnessSlider,
                                        kLightSpeedSlider,   kLevelSlider,      kReportRateSlider};
        const int index = id - mainwindow::kPointerSpeedRule.id;
        if (index < 0 || index >= 7) return nullptr;
        return Control<controls::CPngHSliderBar>(kSliders, kKeys[index]);
    }
    QLineEdit* RenameEdit() { return W().findChild<QLineEdit*>(QStringLiteral("RenameEdit")); }

    // The profile text the window uses for default names.
    static std::u16string ProfileWord() {
        return QString::fromStdString(skin::LookupFunctionText(16)).toStdU16String();
    }

    UserEnvironment env_;
    Recorder recorder_;
    std::unique_ptr<mainwindow::CMzcfgDlg> window_;
};

}  // namespace mwtest
