/*
 * Edits a working copy of the programs bound to a profile. The list box shows one row per entry.
 * The add buttons take an entry from the Sources callbacks, either a picker over the running
 * programs or a file chooser, and remove drops the selected entry. Add refuses empty, duplicate
 * and over-limit entries. When heldBy names another owner, Add sets a notice that PaintContents
 * draws. Row presses reach OnOtherMessage and set selected_, and UpdateButtons turns the add
 * buttons off at kPrograms entries and remove off without a valid selection.
 */
#include "dialogs/programs_dlg.h"

#include <QFileInfo>
#include <QPainter>
#include <algorithm>

#include "controls/bitmap_btn.h"
#include "dialogs/layout_keys.h"
#include "controls/list_box_ex.h"
#include "dialogs/preference.h"

namespace dialogs {

namespace {
namespace keys = layout::programs;
using layout::Key;
// The list box sends this message for a pressed row, with the row index in wParam.
constexpr std::uint32_t kListChoiceMsg = controls::kListPressMsg;
}  // namespace

CProgramsDlg::CProgramsDlg(QWidget* parent, std::vector<store::ProgramEntry> programs, Sources sources)
    : CSkinnedDialog(parent, kTitle, keys::kPositions), programs_(std::move(programs)), sources_(std::move(sources)) {}

// The row is the name and path joined by a dash, or just whichever of the two is present.
QString CProgramsDlg::RowText(const store::ProgramEntry& entry) {
    const QString name = QString::fromStdString(entry.name);
    const QString path = QString::fromStdString(entry.path);
    if (path.isEmpty()) return name;
    if (name.isEmpty()) return path;
    return name + QStringLiteral("  —  ") + path;
}

void CProgramsDlg::Skin() {
    BeginSkin(keys::kScreen);
    PlaceButton(close_, keys::kClose, [this] { reject(); }, false);
    PlaceButton(cancel_, keys::kCancel, [this] { reject(); });
    PlaceButton(confirm_, keys::kOk, [this] { done(kConfirmed); });
    PlaceButton(addRunning_, keys::kAddRunning, [this] { AddRunning(); });
    PlaceButton(addFile_, keys::kAddFile, [this] { AddFile(); });
    PlaceButton(remove_, keys::kRemove, [this] { RemoveSelected(); });
    // The list is filled only when it is made, so a re-skin keeps its rows and selection.
    const bool made = list_ == nullptr;
    skin::PlaceControl(this, list_, keys::kPositions, Key(keys::kList), [](QWidget* p) { return new controls::CListBoxEx(p); });
    if (made) {
        list_->SetSkinColours();
        list_->SetWhiteText();
        FillList();
    }
    EndSkin();
    // Each skin pass sets the enabled states again, even when the list already existed and
    // FillList did not run.
    UpdateButtons();
}

void CProgramsDlg::reject() {
    CloseOwnMenu();
    done(kCancelled);
}

void CProgramsDlg::FillList() {
    if (!list_) return;
    list_->ResetContent();
    for (const store::ProgramEntry& e : programs_) list_->AddItem(RowText(e));
    // This keeps the selection within the rows. For example, with 3 entries and row 2 removed,
    // min(2, 1) gives 1. An empty list gives -1, and no row is selected.
    selected_ = std::min(selected_, static_cast<int>(programs_.size()) - 1);
    if (selected_ >= 0) list_->SetCurSel(selected_);
    UpdateButtons();
}

void CProgramsDlg::UpdateButtons() {
    const bool full = programs_.size() >= static_cast<std::size_t>(kPrograms);
    if (addRunning_) addRunning_->setEnabled(!full);
    if (addFile_) addFile_->setEnabled(!full);
    if (remove_) remove_->setEnabled(selected_ >= 0 && selected_ < static_cast<int>(programs_.size()));
}

bool CProgramsDlg::Add(const store::ProgramEntry& entry) {
    // An entry with neither a path nor a name, one past the limit, or one store::SameProgram
    // matches is refused. The list and the notice are then unchanged.
    if (entry.path.empty() && entry.name.empty()) return false;
    if (programs_.size() >= static_cast<std::size_t>(kPrograms)) return false;
    if (std::any_of(programs_.begin(), programs_.end(), [&](const auto& e) { return store::SameProgram(e, entry); }))
        return false;
    programs_.push_back(entry);
    // The new entry becomes the selection, and the notice from an earlier add is cleared.
    selected_ = static_cast<int>(programs_.size()) - 1;
    notice_.clear();
    if (sources_.heldBy) {
        const QString other = sources_.heldBy(entry);
        // "%1 is taken from %2."
        if (!other.isEmpty())
            notice_ = QString::fromStdString(skin::ReadLayoutItem(keys::kPositions, Key(keys::kMovedFormat)).text)
                          .arg(QString::fromStdString(entry.name), other);
    }
    FillList();
    update();
    return true;
}

void CProgramsDlg::AddRunning() {
    CloseOwnMenu();
    if (!sources_.running || !sources_.pick) return;
    const std::vector<store::ProgramEntry> running = sources_.running();
    const int chosen = sources_.pick(running);
    // A negative or out-of-range pick means nothing was chosen.
    if (chosen >= 0 && chosen < static_cast<int>(running.size())) Add(running[static_cast<std::size_t>(chosen)]);
}

void CProgramsDlg::AddFile() {
    CloseOwnMenu();
    if (!sources_.chooseFile) return;
    const QString path = sources_.chooseFile();
    if (path.isEmpty()) return;
    const std::string file = path.toStdString();
    // A Windows program is found by its name on the loader's command line;
    // anything else by its executable.
    if (store::IsWindowsProgramName(store::BaseName(file)))
        Add({file, std::string(store::BaseName(file))});
    else
        Add({QFileInfo(path).canonicalFilePath().isEmpty() ? file : QFileInfo(path).canonicalFilePath().toStdString(),
             std::string(store::BaseName(file))});
}

void CProgramsDlg::RemoveSelected() {
    CloseOwnMenu();
    // Without a selection there is nothing to remove.
    if (selected_ < 0 || selected_ >= static_cast<int>(programs_.size())) return;
    programs_.erase(programs_.begin() + selected_);
    // The notice concerned the last added entry, so a removal clears it.
    notice_.clear();
    FillList();
    update();
}

void CProgramsDlg::PaintContents(QPainter& p) const {
    p.setPen(Qt::white);
    p.setFont(skin::SkinFont(21));
    skin::DrawLayoutText(keys::kPositions, Key(keys::kTitle), p, skin::kTextLeft | skin::kTextSingleLine | skin::kTextVCenter | skin::kTextNoPrefix);
    p.setFont(skin::SkinFont(16));
    DrawFittedLayoutText(p, keys::kPositions, Key(keys::kNote), skin::kTextLeft);
    if (!notice_.isEmpty()) {
        p.setPen(QColor(0x01, 0xcc, 0xec));
        const skin::LayoutItem item = skin::ReadLayoutItem(keys::kPositions, Key(keys::kMoved));
        skin::DrawFormattedText(p, skin::ToQRect(item.rect), notice_,
                                skin::kTextLeft | skin::kTextWordBreak | skin::kTextEndEllipsis | skin::kTextNoPrefix);
    }
}

platform::LRESULT CProgramsDlg::OnOtherMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) {
    if (msg == kListChoiceMsg) {
        // The row is recovered through intptr_t. A row outside the list keeps the old selection,
        // and the buttons are updated either way.
        const auto row = static_cast<int>(static_cast<std::intptr_t>(wParam));
        if (row >= 0 && row < static_cast<int>(programs_.size())) selected_ = row;
        UpdateButtons();
        return 0;
    }
    // Any other message is handled by the base dialog.
    return CSkinnedDialog::OnOtherMessage(msg, wParam, lParam);
}

}  // namespace dialogs
