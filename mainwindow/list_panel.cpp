/*
 * Runs the panel that lists macros and recoil patterns. Build places two tab buttons, five
 * operation buttons and one list per kind, and wires each of them to a handler through messages_.
 * Only one list is visible at a time; macroShown_ records which, and the shown kind is the one
 * every operation acts on. Operations arrive from the buttons or as kListOperationMsg. After any
 * change to the library, Fill rebuilds a list from EntryLibrary, marks which of buttons 1..7 use
 * each row and refreshes the buttons' labels.
 */
#include "mainwindow/list_panel.h"

#include <QFileInfo>

#include "controls/bitmap_btn.h"
#include "dialogs/dialog_support.h"
#include "macro/dlg_macro_set.h"
#include "recoil/dlg_pressure_gun_set.h"
#include "macro/list_box_macro_name.h"
#include "mainwindow/layout_keys.h"
#include "mainwindow/outcome_warnings.h"
#include "mainwindow/pages/buttons_page.h"
#include "mainwindow/settings_model.h"
#include "platform/ini/ini.h"
#include "platform/log/log.h"
#include "platform/paths/paths.h"
#include "skin/language.h"

namespace mainwindow {

using controls::CBitmapBtn;
using macro::CListBoxMacroName;

namespace {

// The panel's buttons and the operation each sends to the list shown.
constexpr std::pair<int, int> kOperationButtons[5] = {
    {layout::kNewEntry, kListNew},       {layout::kEditEntry, kListEdit},     {layout::kDeleteEntry, kListDelete},
    {layout::kImportEntry, kListImport}, {layout::kExportEntry, kListExport},
};

}  // namespace

ListPanel::ListPanel(PageContext& context)
    : context_(context),
      messages_(context, {.other = [this](std::uint32_t message, controls::WPARAM wParam, controls::LPARAM lParam) {
                    // Only operation codes 112..127 in lParam are taken. wParam carries the entry
                    // index and is read back as a signed int.
                    if (message == macro::kListOperationMsg && lParam >= 112 && lParam <= 127)
                        Operation(static_cast<int>(lParam), static_cast<int>(static_cast<std::intptr_t>(wParam)));
                    return platform::LRESULT{0};
                }}) {}

void ListPanel::Build(bool) {
    QWidget* owner = context_.Owner();
    const skin::ScreenTiles& pictures = context_.PagePictures(kPageButtons);
    PlaceImageButton(owner, macroTab_, layout::kAdvance, std::to_string(layout::kMacroTab), pictures, true);
    PlaceImageButton(owner, recoilTab_, layout::kAdvance, std::to_string(layout::kRecoilTab), pictures, true);
    for (CBitmapBtn* tab : {macroTab_, recoilTab_}) tab->SetFontHeight(21);
    macroTab_->SetBold();
    for (int i = 0; i < 5; ++i) {
        PlaceImageButton(owner, buttons_[i], layout::kAdvance, std::to_string(kOperationButtons[i].first), pictures, true);
        const int operation = kOperationButtons[i].second;
        messages_.Set(buttons_[i], [this, operation](std::uint32_t, bool) {
            // Edit, Delete and Export act on the selected row of the shown list; New and Import
            // get -1.
            const bool needsEntry = operation == kListEdit || operation == kListDelete || operation == kListExport;
            Operation(operation, needsEntry ? SelectedIndex() : -1);
        });
    }
    messages_.Set(macroTab_, [this](std::uint32_t, bool) { SwitchTo(ProfileKind::Macro); });
    messages_.Set(recoilTab_, [this](std::uint32_t, bool) { SwitchTo(ProfileKind::Recoil); });

    // Both lists are placed in the same kListArea rectangle. ShowList keeps exactly one of them
    // visible.
    for (CListBoxMacroName** list : {&macros_, &recoils_}) {
        const char* name = list == &macros_ ? "MacroList" : "RecoilList";
        skin::PlaceControl(owner, *list, layout::kAdvance, std::to_string(layout::kListArea),
                           [](QWidget* p) { return new CListBoxMacroName(p); });
        (*list)->setObjectName(QString::fromLatin1(name));
        messages_.Own(*list);
        // A row assigned to a button shows that button's number as the
        // buttons page labels it.
        for (int row = 0; row < kButtonRows; ++row)
            (*list)->SetButtonLabel(row + 1, QString::fromStdString(ButtonNumberLabel(row)));
    }
    // The tab that was shown before Build decides which list appears first.
    ShowList(Shown());
}

CListBoxMacroName* ListPanel::List(ProfileKind kind) const { return kind == ProfileKind::Macro ? macros_ : recoils_; }

void ListPanel::ShowList(ProfileKind kind) {
    macroShown_ = kind == ProfileKind::Macro;
    if (macroTab_) macroTab_->SetLatched(macroShown_);
    if (recoilTab_) recoilTab_->SetLatched(!macroShown_);
    if (macros_) macros_->setVisible(macroShown_);
    if (recoils_) recoils_->setVisible(!macroShown_);
    // Refresh refills both lists, not only the visible one.
    Refresh();
}

// A tab shows the lists as their files hold them now, and the buttons the
// same names.
void ListPanel::SwitchTo(ProfileKind kind) {
    EntryLibrary& library = context_.Library();
    // Both files are reread whichever tab was picked, since the refill that follows rebuilds both
    // lists.
    library.Reload(library.FileOf(ProfileKind::Macro), library.FileOf(ProfileKind::Recoil));
    ShowList(kind);
}

void ListPanel::Refresh() {
    Fill(ProfileKind::Macro);
    Fill(ProfileKind::Recoil);
}

void ListPanel::Fill(ProfileKind kind) {
    CListBoxMacroName* list = List(kind);
    if (!list) return;
    // The old row number is restored only while it stays below the new count. With row 3 selected
    // and three rows left, no row is restored.
    const int selected = list->Selected();
    list->Clear();
    for (const EntryLibrary::Entry& e : context_.Library().Of(kind)) list->Add(dialogs::FromStoreText(e.name));
    if (selected < list->Count()) list->SetSelected(selected);
    MarkAssignments(kind);
    // A renamed, new or imported entry may be one a button shows.
    context_.RefreshButtonLabels();
}

void ListPanel::MarkAssignments(ProfileKind kind) {
    CListBoxMacroName* list = List(kind);
    const std::uint8_t function = kind == ProfileKind::Macro ? profiles::kMacroFunction : profiles::kRecoilFunction;
    const ProfileRecord& profile = context_.CurrentProfile();
    // Every row is reset to 0 first, so a button that no longer uses an entry leaves no stale
    // number behind.
    for (int row = 0; row < list->Count(); ++row) list->SetAssignment(row, 0);
    // Buttons 1..7 have rows on the buttons page; the eighth keeps its
    // function.
    for (int button = 0; button < 7; ++button) {
        const ButtonRecord& b = profile.buttons[static_cast<std::size_t>(button)];
        if (b.function != function) continue;
        // PositionOf turns the button's stored profileNumber into a row, and a negative result
        // marks nothing. When several buttons use one row, the highest button number wins, because
        // later buttons overwrite it.
        const int row = context_.Library().PositionOf(kind, b.profileNumber);
        // Numbering from 1 matches the labels that Build gave rows 1..7 through SetButtonLabel.
        if (row >= 0) list->SetAssignment(row, button + 1);
    }
}

int ListPanel::SelectedIndex() const {
    const CListBoxMacroName* list = List(Shown());
    // Gives -1 when the shown list has not been built.
    return list ? list->Selected() : -1;
}

void ListPanel::Operation(int operation, int index) {
    const ProfileKind kind = Shown();
    switch (operation) {
    case kListDelete:
        DeleteEntry(kind, index);
        break;
    case kListImport:
        ImportEntry(kind);
        break;
    case kListExport:
        ExportEntry(kind, index);
        break;
    case kListEdit:
        // An edit with no selection does nothing. New passes -1, which EditEntry reads as a new
        // entry.
        if (index >= 0) EditEntry(kind, index);
        break;
    case kListNew:
        EditEntry(kind, -1);
        break;
    default:
        platform::log::Debug("list operation " + std::to_string(operation) + " is not available\n");
        break;
    }
}

void ListPanel::DeleteEntry(ProfileKind kind, int index) {
    CListBoxMacroName* list = List(kind);
    // An index of -1 or one past the rows ends here with no warning.
    if (index < 0 || index >= list->Count()) return;
    const ModelOutcome outcome = context_.Library().Delete(kind, index, context_.Live(), context_.Saved());
    (void)Report(outcome, [this](int w) { context_.Warn(w); }, kind);
    // The list is refilled when the delete succeeded or only its write failed; any other refusal
    // leaves the list as it is. Report has already passed on its warnings in every case.
    if (!outcome && !outcome.WriteFailed()) return;
    // The list shows what the file holds, written or not.
    list->SetSelected(-1);
    Fill(kind);
}

void ListPanel::ImportEntry(ProfileKind kind) {
    const QString path = context_.ChooseFile(kind == ProfileKind::Macro ? FileDialog::ImportMacro : FileDialog::ImportRecoil,
                                             QString::fromStdString(platform::DesktopFolder()));
    if (path.isEmpty()) return;
    // The kind's word, as the current language gives it, is passed to Import as the base text.
    const std::u16string base = dialogs::ToStoreText(QString::fromStdString(
        skin::LookupFunctionText(kind == ProfileKind::Macro ? kMacroWord : kRecoilWord)));
    const ModelOutcome outcome = context_.Library().Import(kind, path.toStdString(), base);
    if (outcome.refusal == Refusal::NotAnEntry)
        platform::log::Warning("not imported: " + path.toStdString() + " holds no " +
                               (kind == ProfileKind::Macro ? "macro" : "recoil pattern"));
    // A failed write leaves the list as the file holds it: shown again all
    // the same.
    (void)Report(outcome, [this](int w) { context_.Warn(w); }, kind);
    if (outcome || outcome.WriteFailed()) Fill(kind);
}

void ListPanel::EditEntry(ProfileKind kind, int index) {
    EntryLibrary& library = context_.Library();
    // An index past the last entry is ignored. A new entry is refused with kWarnListFull once the
    // library is full.
    if (index >= static_cast<int>(library.Of(kind).size())) return;
    if (index < 0 && library.Full(kind)) {
        context_.Warn(kWarnListFull);
        return;
    }
    // The generic lambda serves both editor types. A new entry starts with the first free number
    // and a default name built from the kind's word; an existing one is prepared from its index
    // alone. It returns whether the editor saved.
    const auto run = [&](auto& editor) {
        if (index < 0) {
            const std::u16string base = dialogs::ToStoreText(QString::fromStdString(
                skin::LookupFunctionText(kind == ProfileKind::Macro ? kMacroWord : kRecoilWord)));
            editor.Prepare(-1, library.FirstFreeNumber(kind), dialogs::FromStoreText(library.DefaultName(kind, base)));
        } else {
            editor.Prepare(index);
        }
        // The editor shows the window's background where the window shows it.
        editor.SetBackgroundLayer(context_.Background(kBackgroundArea));
        context_.RunDialog(editor);
        return editor.Saved();
    };
    bool saved = false;
    if (kind == ProfileKind::Macro) {
        macro::CDlgMacroSet::Hooks hooks;
        hooks.warn = [this](QWidget*, int warning) { context_.Warn(warning); };
        macro::CDlgMacroSet editor(context_.Owner(), library.FileOf(kind), nullptr, hooks);
        saved = run(editor);
    } else {
        recoil::CDlgPressureGunSet editor(context_.Owner(), library.FileOf(kind));
        saved = run(editor);
    }
    // Only a saved edit rereads both files and refills the list; a cancelled editor leaves the
    // library and the list untouched.
    if (!saved) return;
    library.Reload(library.FileOf(ProfileKind::Macro), library.FileOf(ProfileKind::Recoil));
    Fill(kind);
}

void ListPanel::ExportEntry(ProfileKind kind, int index) {
    // The index is checked before the file chooser opens. A cancelled chooser gives an empty path,
    // and nothing is exported.
    if (index < 0 || index >= static_cast<int>(context_.Library().Of(kind).size())) return;
    const QString path = context_.ChooseFile(kind == ProfileKind::Macro ? FileDialog::ExportMacro : FileDialog::ExportRecoil,
                                             QString::fromStdString(platform::DesktopFolder()));
    if (path.isEmpty()) return;
    (void)Report(context_.Library().Export(kind, index, path.toStdString()), [this](int w) { context_.Warn(w); }, kind);
}

}  // namespace mainwindow
