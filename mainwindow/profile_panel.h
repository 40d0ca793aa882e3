#pragma once
// The profile panel of the main window: the six profile slots (picture,
// frame, name), the profile menu and its edit menu, adding and deleting,
// renaming in place, the profile picture, and importing and exporting a
// profile as a configuration file. It edits the live settings of the
// window's model; adding, deleting and importing are written at once.
//
// What it needs of the window (warnings, file choosers, showing the profiles
// again, reading the settings files again) goes through Owner.
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>

#include "controls/control_support.h"
#include "mainwindow/file_dialogs.h"
#include "mainwindow/pages/page_support.h"
#include "mainwindow/placing.h"
#include "skin/skin.h"
#include "store/settings.h"

class QLineEdit;
class QPoint;
class QWidget;

namespace controls {
class CBitmapBtn;
class CBitmapBtn2;
}  // namespace controls

namespace mainwindow {

class SettingsModel;

// The items of the profile menu (one per slot, from kProfileItemFirst) and
// of its edit menu; the edit menu's numbers are also its texts.
inline constexpr int kProfileItemFirst = 16;
inline constexpr int kRenameProfileItem = 48;
inline constexpr int kImportProfileItem = 49;
inline constexpr int kExportProfileItem = 50;
inline constexpr int kProfileProgramsItem = 51;

class ProfilePanel {
public:
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual int Warn(int kind) = 0;
        // "" when the user cancelled.
        virtual QString ChooseFile(FileDialog kind, const QString& folder) = 0;
        // The current profile or the profile list changed: show it all again.
        virtual void ProfilesChanged() = 0;
        // The settings file was rewritten: read it again, then show it.
        virtual void SettingsFileChanged() = 0;
        // The programs bound to the current profile.
        virtual void EditPrograms() = 0;
    };

    ProfilePanel(QWidget* window, PartHost& host, SettingsModel& model, Owner& owner);
    ~ProfilePanel();
    ProfilePanel(const ProfilePanel&) = delete;
    ProfilePanel& operator=(const ProfilePanel&) = delete;

    // Creates (first run) or moves the panel's controls, cut from the main
    // page's pictures.
    void Build(const skin::ScreenTiles& pictures);
    // The profile menu, edit, delete and add buttons belong to the buttons
    // page; the slots are always shown.
    void Show(bool buttonsPage);
    // Names and pictures of the slots and the framed current slot.
    void Refresh();
    // The profile menu button's caption: the current profile's name.
    void SetMenuCaption();
    // The slot pictures are shown again from their files at the next Refresh.
    void ForgetPictures();
    // The slot whose profile the mouse holds because the program in front is
    // bound to it (-1: none, the active profile is in the mouse). Its name is
    // drawn in the accent colour.
    void SetLiveSlot(int slot);
    int LiveSlot() const { return liveSlot_; }

    // A menu result of the profile menu or its edit menu; true when it was.
    bool OnMenu(std::uint32_t item);
    // Pointer tracking over the slots at a window point.
    void Track(const QPoint& point);
    // Keys of the rename edit; true when consumed.
    bool OnRenameKey(int key);
    bool IsRenameEdit(const QObject* object) const;

    void SelectSlot(int slot);
    void AddProfile();
    void DeleteProfile();
    void StartRename(bool fromMenu);
    void EndRename(bool confirm);
    bool Renaming() const { return renaming_; }
    void ChooseProfilePicture();
    void ImportConfiguration();
    void ExportConfiguration();
    void OpenProfileMenu();
    void OpenProfileEditMenu();

    // The word default profile names are made of, in the current language.
    static QString ProfileWord();

private:
    QString DefaultName(int slot) const;
    void ShowLiveSlot();

    QWidget* window_;
    SettingsModel& model_;
    Owner& owner_;
    ControlMessages messages_;
    skin::ScreenTiles pictures_;
    controls::CBitmapBtn* menu_ = nullptr;
    controls::CBitmapBtn* edit_ = nullptr;
    controls::CBitmapBtn* delete_ = nullptr;
    controls::CBitmapBtn* add_ = nullptr;
    std::array<controls::CBitmapBtn*, kProfileSlots> slotPictures_{};
    std::array<controls::CBitmapBtn2*, kProfileSlots> slotFrames_{};
    std::array<controls::CBitmapBtn*, kProfileSlots> slotNames_{};
    std::array<QString, kProfileSlots> slotPicturePaths_;
    controls::CBitmapBtn* import_ = nullptr;
    controls::CBitmapBtn* export_ = nullptr;
    QLineEdit* renameEdit_ = nullptr;
    QWidget* renameHidden_ = nullptr;
    bool renaming_ = false;
    bool buttonsPage_ = true;
    int liveSlot_ = -1;
};

}  // namespace mainwindow
