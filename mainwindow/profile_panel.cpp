/*
 * Drives the main window's profile panel: the profile menu and edit buttons, add and delete, the
 * slot pictures with their frames and names, and import and export. Build places the controls from
 * the layout and registers click handlers in messages_. Refresh reads the live settings from
 * model_ and redraws names, pictures and frame latches; it caches each slot's shown picture path
 * in slotPicturePaths_, so a picture is decoded only when its path changes. Commands change the
 * record through model_, report refusals through owner_.Warn, then tell owner_ that the profiles
 * or the settings file changed. Renaming shows one QLineEdit over either the menu button or the
 * current slot's name, and hides that control until EndRename.
 */
#include "mainwindow/profile_panel.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

#include "controls/bitmap_btn.h"
#include "controls/bitmap_btn2.h"
#include "controls/btn_menu.h"
#include "dialogs/dialog_support.h"
#include "mainwindow/layout_keys.h"
#include "mainwindow/outcome_warnings.h"
#include "mainwindow/placing.h"
#include "mainwindow/profile_ops.h"
#include "mainwindow/settings_model.h"
#include "platform/ini/ini.h"
#include "platform/log/log.h"
#include "platform/paths/paths.h"

namespace mainwindow {

using controls::CBitmapBtn;
using controls::CBitmapBtn2;
using controls::CBtnMenu;
using dialogs::FromStoreText;
using dialogs::ToStoreText;

namespace {

constexpr std::uint32_t kProfileText = 16;

// The picture of a profile slot: the file, or the default picture when the
// file is missing or is not a picture that can be decoded.
QImage ProfilePicture(const QString& path) {
    QImage picture;
    // This falls through when the path is empty, the load fails, or the load yields a null image.
    if (!path.isEmpty() && skin::LoadPicture(path, picture) && !picture.isNull()) return picture;
    // A warning is logged only for an existing file that could not be decoded; a missing file
    // falls back without one.
    if (!path.isEmpty() && QFileInfo::exists(path))
        platform::log::Warning("the profile picture " + path.toStdString() + " is not a picture; showing the default one");
    skin::LoadPicture(skin::ProgramPath("skins/DefaultPic/ProfileDef.jpg"), picture);
    return picture;
}

// A picture scaled to a button's size at the screen's resolution, serving
// all four states.
void ShowPictureOn(CBitmapBtn* button, const QImage& picture) {
    const qreal ratio = button->devicePixelRatioF();
    // The picture is scaled to the button size times the device pixel ratio, then tagged with that
    // ratio, so it draws at the button's logical size using full device pixels. Aspect ratio is
    // not kept. E.g. a 40×40 button at ratio 2 gets an 80×80 image.
    QImage scaled = picture.isNull() ? QImage()
                                     : picture
                                           .scaled((QSizeF(button->size()) * ratio).toSize(), Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation)
                                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!scaled.isNull()) scaled.setDevicePixelRatio(ratio);
    // All four state slots get the same image, so hovering or pressing does not change the
    // picture.
    button->SetStatePictures(scaled, scaled, scaled, scaled);
}

}  // namespace

ProfilePanel::ProfilePanel(QWidget* window, PartHost& host, SettingsModel& model, Owner& owner)
    : window_(window),
      model_(model),
      owner_(owner),
      messages_(host, {.menu = [this](std::uint32_t item, controls::LPARAM) { OnMenu(item); }}) {}

ProfilePanel::~ProfilePanel() = default;

QString ProfilePanel::ProfileWord() { return QString::fromStdString(skin::LookupFunctionText(kProfileText)); }

QString ProfilePanel::DefaultName(int slot) const {
    return FromStoreText(profiles::DefaultName(ToStoreText(ProfileWord()), slot));
}

// ---- Building and showing ----------------------------------------------------------

void ProfilePanel::Build(const skin::ScreenTiles& pictures) {
    // The pictures are kept so that Refresh can restore a slot's skin image once the slot goes out
    // of use.
    pictures_ = pictures;
    PlaceImageButton(window_, menu_, layout::kMain, std::to_string(layout::kProfileMenu), pictures, false);
    // The centred name keeps clear of the chevron on both sides.
    menu_->SetTextInsets(controls::kDropDownChevronRoom, 0);
    PlaceImageButton(window_, edit_, layout::kMain, std::to_string(layout::kProfileEdit), pictures, false);
    PlaceImageButton(window_, delete_, layout::kMain, std::to_string(layout::kDeleteProfile), pictures, false);
    PlaceImageButton(window_, add_, layout::kMain, std::to_string(layout::kAddProfile), pictures, false);

    const QImage slotMask = [] {
        QImage m;
        skin::LoadPicture(skin::ProgramPath("skins/SYNC_Btn_Mask2.bmp"), m);
        return m;
    }();
    for (int i = 0; i < kProfileSlots; ++i) {
        const auto s = static_cast<std::size_t>(i);
        PlaceImageButton(window_, slotPictures_[s], layout::kSync, std::to_string(layout::SlotPicture(i)), pictures,
                         false);
        // Clearing the cached path makes the next Refresh load the profile picture again after a
        // rebuild.
        slotPicturePaths_[s].clear();

        const skin::LayoutItem frame = skin::PlaceControl(window_, slotFrames_[s], layout::kSync,
                                                          std::to_string(layout::SlotFrame(i)),
                                                          [](QWidget* p) { return new CBitmapBtn2(p); });
        slotFrames_[s]->SetStateImages(pictures, skin::ToQRect(frame.rect));
        slotFrames_[s]->SetMaskPicture(slotMask);
        messages_.Own(slotFrames_[s]);
        // The picture sits on top of its frame.
        slotPictures_[s]->raise();

        PlaceImageButton(window_, slotNames_[s], layout::kSync, std::to_string(layout::SlotName(i)), pictures, false);
        // A name starts next to its picture, where the rename edit starts it.
        slotNames_[s]->SetTextAlign(CBitmapBtn::kAlignLeft);
    }
    PlaceImageButton(window_, import_, layout::kSync, std::to_string(layout::kImportProfile), pictures, true);
    PlaceImageButton(window_, export_, layout::kSync, std::to_string(layout::kExportProfile), pictures, true);

    // The rename edit, over the profile menu button.
    if (!renameEdit_) {
        renameEdit_ = new QLineEdit(window_);
        renameEdit_->setObjectName(QStringLiteral("RenameEdit"));
        renameEdit_->setFrame(true);
        renameEdit_->hide();
        renameEdit_->installEventFilter(window_);
        // This is the same length limit that ImportedName keeps names within.
        renameEdit_->setMaxLength(static_cast<int>(kNameChars) - 1);
    }
    renameEdit_->setFont(skin::SkinFont(18));
    renameEdit_->setGeometry(menu_->geometry());

    messages_.Set(delete_, [this](std::uint32_t, bool) { DeleteProfile(); });
    messages_.Set(add_, [this](std::uint32_t, bool) { AddProfile(); });
    // A click that only closed an open menu does not open this one again.
    messages_.Set(menu_, [this](std::uint32_t, bool menuWasOpen) {
        if (!menuWasOpen) OpenProfileMenu();
    });
    messages_.Set(edit_, [this](std::uint32_t, bool menuWasOpen) {
        if (!menuWasOpen) OpenProfileEditMenu();
    });
    messages_.Set(import_, [this](std::uint32_t, bool) { ImportConfiguration(); });
    messages_.Set(export_, [this](std::uint32_t, bool) { ExportConfiguration(); });
    for (int i = 0; i < kProfileSlots; ++i) {
        const auto s = static_cast<std::size_t>(i);
        // A click selects a slot; a double click on the current one changes
        // its picture or renames it.
        messages_.Set(slotPictures_[s], [this, i](std::uint32_t code, bool menuWasOpen) {
            // Anything but a double click selects the slot. A double click changes the picture
            // only for the current profile, and only when it did not just close a menu.
            if (code != controls::BN_DOUBLECLICKED) SelectSlot(i);
            else if (i == model_.Live().currentProfile && !menuWasOpen) ChooseProfilePicture();
        });
        messages_.Set(slotNames_[s], [this, i](std::uint32_t code, bool menuWasOpen) {
            // A name label reacts only to a double click on the current profile, which starts an
            // in-place rename.
            if (code == controls::BN_DOUBLECLICKED && i == model_.Live().currentProfile && !menuWasOpen) StartRename(false);
        });
    }
}

void ProfilePanel::Show(bool buttonsPage) {
    buttonsPage_ = buttonsPage;
    // Only the four profile buttons follow the page; the slot controls are left as they are.
    for (CBitmapBtn* b : {menu_, edit_, delete_, add_}) {
        // The profile menu button stays hidden while the rename edit covers it.
        if (b && !(renaming_ && b == renameHidden_)) b->setVisible(buttonsPage);
    }
}

void ProfilePanel::ForgetPictures() {
    // Empty paths make the next Refresh reload every slot's picture.
    for (QString& p : slotPicturePaths_) p.clear();
}

void ProfilePanel::SetMenuCaption() {
    if (!menu_) return;
    const std::u16string name = store::Text(model_.CurrentProfile().name);
    // An empty stored name shows the slot's default name instead.
    menu_->SetCaption(name.empty() ? DefaultName(model_.Live().currentProfile) : FromStoreText(name));
}

void ProfilePanel::Refresh() {
    SettingsRecord& live = model_.Live();
    // Default names are written into the live record, so every slot in use has a stored name
    // before it is displayed.
    profiles::FillDefaultNames(live, ToStoreText(ProfileWord()));
    const QString fallback = skin::ProgramPath("skins/DefaultPic/ProfileDef.jpg");
    for (int i = 0; i < kProfileSlots; ++i) {
        const auto s = static_cast<std::size_t>(i);
        // profileCount is compared unclamped, so a count above kProfileSlots marks every slot as
        // in use.
        const bool inUse = i < live.profileCount;
        // A slot out of use shows no name: there is no profile to name.
        if (slotNames_[s]) slotNames_[s]->SetCaption(inUse ? FromStoreText(store::TextView(live.profiles[s].name)) : QString());
        if (!slotPictures_[s]) continue;
        // An empty slot looks and acts disabled until a profile is added.
        slotPictures_[s]->setEnabled(inUse);
        if (!inUse) {
            // A slot out of use shows the window's own picture again.
            if (!slotPicturePaths_[s].isEmpty()) {
                // The image is cut again from the skin tiles at the button's current geometry.
                slotPictures_[s]->SetStateImages(pictures_, slotPictures_[s]->geometry());
                slotPicturePaths_[s].clear();
            }
            continue;
        }
        QString path = FromStoreText(store::TextView(live.profiles[s].picture));
        // A missing file falls back to the default path, so switching between two missing pictures
        // causes no reload.
        if (path.isEmpty() || !QFileInfo::exists(path)) path = fallback;
        if (path == slotPicturePaths_[s]) continue;  // already showing that picture
        ShowPictureOn(slotPictures_[s], ProfilePicture(path));
        slotPicturePaths_[s] = path;
    }
    // Frames are latched here for the current profile only; Track also latches hovered ones.
    for (int i = 0; i < kProfileSlots; ++i)
        if (slotFrames_[static_cast<std::size_t>(i)])
            slotFrames_[static_cast<std::size_t>(i)]->SetLatched(i == live.currentProfile);
    ShowLiveSlot();
}

void ProfilePanel::SetLiveSlot(int slot) {
    // Any slot outside 0..kProfileSlots-1 means there is no live slot, and no name is highlighted.
    liveSlot_ = slot >= 0 && slot < kProfileSlots ? slot : -1;
    ShowLiveSlot();
}

void ProfilePanel::ShowLiveSlot() {
    constexpr controls::COLORREF kNameColour = 0xD0D0D0;
    constexpr controls::COLORREF kLiveColour = 0xECCC01;  // the skin's accent, red in the low byte
    for (int i = 0; i < kProfileSlots; ++i)
        if (CBitmapBtn* label = slotNames_[static_cast<std::size_t>(i)])
            label->SetTextColours(i == liveSlot_ ? kLiveColour : kNameColour, 0x000000);
}

void ProfilePanel::Track(const QPoint& point) {
    for (int i = 0; i < kProfileSlots; ++i) {
        const auto s = static_cast<std::size_t>(i);
        if (!slotFrames_[s] || !slotPictures_[s]) continue;
        // Hovering highlights only slots in use, and the current profile's frame stays latched
        // either way.
        const bool over = i < model_.Live().profileCount &&
                          (slotPictures_[s]->geometry().contains(point) || slotFrames_[s]->geometry().contains(point));
        const bool selected = over || i == model_.Live().currentProfile;
        if (slotFrames_[s]->IsLatched() != selected) slotFrames_[s]->SetLatched(selected);
    }
}

// ---- Commands -------------------------------------------------------------------------

bool ProfilePanel::OnMenu(std::uint32_t item) {
    // Profile items are numbered kProfileItemFirst + index; e.g. kProfileItemFirst + 2 selects
    // slot 2 if it is in use and not already current.
    if (item >= kProfileItemFirst && item < kProfileItemFirst + kProfileSlots) {
        const int index = static_cast<int>(item) - kProfileItemFirst;
        if (index < model_.Live().profileCount && index != model_.Live().currentProfile) {
            model_.Live().currentProfile = index;
            owner_.ProfilesChanged();
        }
        // This returns true even when nothing changed, because the item still belonged to this
        // panel.
        return true;
    }
    switch (item) {
    case kRenameProfileItem:
        StartRename(true);
        return true;
    case kImportProfileItem:
        ImportConfiguration();
        return true;
    case kExportProfileItem:
        ExportConfiguration();
        return true;
    case kProfileProgramsItem:
        owner_.EditPrograms();
        return true;
    default:
        // false means the item is not one of this panel's.
        return false;
    }
}

void ProfilePanel::SelectSlot(int slot) {
    // A slot out of use holds no profile: selecting it would make a profile
    // current, and then active, that the file and the mouse do not have.
    if (slot < 0 || slot >= std::min<int>(model_.Live().profileCount, kProfileSlots)) return;
    for (int i = 0; i < kProfileSlots; ++i)
        if (CBitmapBtn2* f = slotFrames_[static_cast<std::size_t>(i)]) f->SetLatched(i == slot || i == model_.Live().currentProfile);
    if (slot != model_.Live().currentProfile) {
        model_.Live().currentProfile = slot;
        owner_.ProfilesChanged();
    }
}

void ProfilePanel::OpenProfileMenu() {
    if (!menu_) return;
    // The menu opens below the menu button, with its top-left at the button's bottom-left in
    // screen coordinates.
    CBtnMenu* menu = controls::OpenNamedMenu(window_, messages_.Handle(), "Profile", 25, menu_->mapToGlobal(QPoint(0, menu_->height())),
                                             menu_->height());
    // There is one item per profile in use, each with id kProfileItemFirst + index, which OnMenu
    // maps back to a slot.
    for (int i = 0; i < std::clamp<int>(model_.Live().profileCount, 0, kProfileSlots); ++i) {
        const std::u16string name = store::Text(model_.Live().profiles[static_cast<std::size_t>(i)].name);
        menu->AddItem(name.empty() ? DefaultName(i) : FromStoreText(name), kProfileItemFirst + i, 0, true);
    }
    menu->Create();
}

void ProfilePanel::OpenProfileEditMenu() {
    if (!edit_) return;
    CBtnMenu* menu = controls::OpenNamedMenu(window_, messages_.Handle(), "Profile_Edit", 25,
                                   edit_->mapToGlobal(QPoint(edit_->width() - 83, edit_->height())), edit_->height());
    // The four item ids also serve as the text ids passed to LookupFunctionText.
    for (int id : {kRenameProfileItem, kImportProfileItem, kExportProfileItem, kProfileProgramsItem})
        menu->AddItem(QString::fromStdString(skin::LookupFunctionText(static_cast<std::uint32_t>(id))), id, 0, true);
    menu->Create();
}

// ---- Adding, deleting, renaming -----------------------------------------------------------

void ProfilePanel::AddProfile() {
    // Report returns false when the model refused, and owner_ is then told of no change.
    if (!Report(model_.AddProfile(ToStoreText(ProfileWord())), [this](int w) { owner_.Warn(w); })) return;
    owner_.ProfilesChanged();
}

void ProfilePanel::DeleteProfile() {
    if (!Report(model_.DeleteCurrentProfile(), [this](int w) { owner_.Warn(w); })) return;
    // The slot pictures moved with their records.
    ForgetPictures();
    owner_.ProfilesChanged();
}

bool ProfilePanel::IsRenameEdit(const QObject* object) const { return renameEdit_ && object == renameEdit_; }

// Returns true when the key was consumed: Escape cancels the rename, Return or Enter confirms it.
bool ProfilePanel::OnRenameKey(int key) {
    if (key == Qt::Key_Escape) {
        EndRename(false);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EndRename(true);
        return true;
    }
    return false;
}

void ProfilePanel::StartRename(bool fromMenu) {
    // A rename already in progress is committed first.
    if (renaming_) EndRename(true);
    QWidget* over = nullptr;
    QString text;
    QRect rect;
    if (fromMenu) {
        if (!menu_) return;
        over = menu_;
        text = menu_->GetCaption();
        rect = menu_->geometry();
    } else {
        CBitmapBtn* label = slotNames_[static_cast<std::size_t>(std::clamp(model_.Live().currentProfile, 0, kProfileSlots - 1))];
        if (!label) return;
        over = label;
        text = label->GetCaption();
        // The edit is two pixels taller than the name label at both top and bottom.
        rect = label->geometry().adjusted(0, -2, 0, 2);
    }
    renameEdit_->setGeometry(rect);
    // The covered control is hidden and remembered in renameHidden_, so Show keeps it hidden and
    // EndRename restores it.
    over->hide();
    renameHidden_ = over;
    renameEdit_->setText(text);
    renameEdit_->selectAll();
    renameEdit_->show();
    renameEdit_->raise();
    renameEdit_->setFocus();
    renaming_ = true;
}

void ProfilePanel::EndRename(bool confirm) {
    // When the edit is not showing there is nothing to end, and only the flag is reset.
    if (!renameEdit_ || !renameEdit_->isVisible()) {
        renaming_ = false;
        return;
    }
    const int current = std::clamp(model_.Live().currentProfile, 0, kProfileSlots - 1);
    // The current slot's label is shown again, whichever control was hidden.
    if (CBitmapBtn* label = slotNames_[static_cast<std::size_t>(current)]) label->show();
    // The menu button comes back only on the buttons page; any other hidden control is shown.
    if (renameHidden_) renameHidden_->setVisible(renameHidden_ != menu_ || buttonsPage_);
    renameHidden_ = nullptr;
    renameEdit_->hide();
    renaming_ = false;
    // The edit is hidden before its text is read, and a cancel leaves the record untouched.
    if (!confirm) return;
    const QString text = renameEdit_->text();
    if (!Report(model_.RenameCurrentProfile(ToStoreText(text)), [this](int w) { owner_.Warn(w); })) return;
    // The caption is read back from the record, so it shows the name as stored after cutting.
    const QString stored = FromStoreText(store::TextView(model_.CurrentProfile().name));
    if (menu_) menu_->SetCaption(stored);
    if (CBitmapBtn* label = slotNames_[static_cast<std::size_t>(current)]) {
        label->SetCaption(stored);
        label->update();
    }
}

// ---- Pictures, import and export -------------------------------------------------------------

void ProfilePanel::ChooseProfilePicture() {
    const QString path = owner_.ChooseFile(FileDialog::ProfilePicture, QString::fromStdString(platform::PicturesFolder()));
    // An empty path changes nothing.
    if (path.isEmpty()) return;
    const int current = std::clamp(model_.Live().currentProfile, 0, kProfileSlots - 1);
    // An absolute path is stored, so the record does not depend on the working folder.
    store::SetText(model_.CurrentProfile().picture, ToStoreText(QFileInfo(path).absoluteFilePath()));
    CBitmapBtn* button = slotPictures_[static_cast<std::size_t>(current)];
    if (!button) return;
    ShowPictureOn(button, ProfilePicture(path));
    // Caching the path lets the next Refresh skip reloading this picture.
    slotPicturePaths_[static_cast<std::size_t>(current)] = path;
    // The slot is enabled in case it had been shown disabled.
    button->setEnabled(true);
}

void ProfilePanel::ImportConfiguration() {
    // Import replaces the current profile: however many profiles are kept,
    // the count stays, so only adding one is limited.
    const QString path = owner_.ChooseFile(FileDialog::ImportConfiguration, QString::fromStdString(platform::DesktopFolder()));
    if (path.isEmpty()) return;
    const ModelOutcome outcome = model_.ImportProfile(path.toStdString(), ToStoreText(QFileInfo(path).fileName()));
    // Only a NotAProfile refusal is logged; Report then handles it like any other refusal.
    if (outcome.refusal == Refusal::NotAProfile)
        platform::log::Warning("not imported: " + path.toStdString() + " holds no profile configuration");
    if (!Report(outcome, [this](int w) { owner_.Warn(w); })) return;
    // Clearing the current slot's cached path makes Refresh reload its picture from the imported
    // record.
    slotPicturePaths_[static_cast<std::size_t>(std::clamp(model_.Live().currentProfile, 0, kProfileSlots - 1))].clear();
    owner_.SettingsFileChanged();
}

void ProfilePanel::ExportConfiguration() {
    const QString path = owner_.ChooseFile(FileDialog::ExportConfiguration, QString::fromStdString(platform::DesktopFolder()));
    // With a path chosen, the profile is exported and the outcome only reported; nothing in the
    // panel changes.
    if (path.isEmpty()) return;
    (void)Report(model_.ExportProfile(path.toStdString()), [this](int w) { owner_.Warn(w); });
}

}  // namespace mainwindow
