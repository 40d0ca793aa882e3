/*
 * Runs the shared life of an entry editor. Prepare has the subclass reset its values, then either
 * loads the section at a list position or takes the number and name given for a new entry, and
 * shows the result. Save writes the section through WriteEntry. For a new entry it then appends
 * the number to the file's list, and clears the append flag once that works, so a later save does
 * not add the entry twice. The background layer is drawn under whatever the subclass paints.
 */
#include "dialogs/entry_editor.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "controls/clr_edit.h"
#include "dialogs/dialog_support.h"
#include "platform/log/log.h"
#include "skin/skin.h"

namespace dialogs {

namespace {

// What the log calls an entry and its list.
const char* EntryWord(ProfileKind kind) { return kind == ProfileKind::Macro ? "macro" : "recoil pattern"; }
const char* ListWord(ProfileKind kind) { return kind == ProfileKind::Macro ? "macro" : "recoil"; }

}  // namespace

CEntryEditor::CEntryEditor(QWidget* parent, std::string file, std::string_view positions, ProfileKind kind)
    : CSkinnedDialog(parent, kTitle, positions), file_(std::move(file)), kind_(kind) {}

CEntryEditor::~CEntryEditor() = default;

void CEntryEditor::Prepare(int position, int newNumber, const QString& newName) {
    // A negative position sets both flags. new_ keeps its value for the editor's life, while
    // append_ is cleared once the list entry is written.
    new_ = append_ = position < 0;
    ResetEntry(position);
    if (new_) {
        number_ = newNumber;
        nameText_ = newName;
    } else {
        Load(position);
    }
    ShowEntry();
}

void CEntryEditor::Load(int position) {
    // A negative section number means the position names nothing, and LoadMissing decides what
    // stays shown.
    number_ = SectionNumberAt(file_, position);
    if (number_ < 0) {
        platform::log::Warning(std::string("the ") + ListWord(kind_) + " list of " + file_ + " has no entry " +
                               std::to_string(position));
        LoadMissing();
        return;
    }
    const MacroProfile profile =
        kind_ == ProfileKind::Macro ? ReadMacroProfile(file_, number_) : ReadRecoilProfile(file_, number_);
    nameText_ = FromStoreText(profile.name);
    LoadEntry(profile);
}

void CEntryEditor::SetBackgroundLayer(const QImage& layer) {
    layer_ = layer;
    update();
}

QImage CEntryEditor::DefaultBackgroundLayer() {
    // The layer is filled black first, so a missing picture or frame still leaves a full layer.
    // The last fill lays a light black wash over everything.
    QImage layer(skin::kBackgroundArea.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::black);
    QPainter p(&layer);
    QImage picture, frame;
    if (skin::LoadPicture(skin::ProgramPath("skins/DefaultPic/BGDef.jpg"), picture)) p.drawImage(layer.rect(), picture);
    if (skin::LoadAlphaImage(skin::ProgramPath("skins/DefaultPic/Frame.png"), frame)) p.drawImage(layer.rect(), frame);
    p.fillRect(layer.rect(), QColor(0, 0, 0, 30));
    return layer;
}

void CEntryEditor::PaintBackgroundLayer(QPainter& p) const {
    if (!layer_.isNull()) p.drawImage(skin::kBackgroundArea, layer_);
}

bool CEntryEditor::PlaceEdit(controls::CClrEdit*& edit, std::string_view key, int controlId, int fontHeight) {
    // This is read before PlaceControl makes the edit, so the id and font are set only once and a
    // re-skin keeps them.
    const bool made = edit == nullptr;
    skin::PlaceControl(this, edit, Positions(), key, [](QWidget* p) { return new controls::CClrEdit(p); });
    if (made) {
        edit->controlId = controlId;
        edit->setFont(skin::SkinFont(fontHeight));
    }
    return made;
}

void CEntryEditor::AcceptDigitsOnly(controls::CClrEdit* edit) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

void CEntryEditor::SaveAndClose() {
    // A failed save leaves the dialog open.
    if (Save()) done(kSavedResult);
}

bool CEntryEditor::Save() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BeforeSave();
    bool ok = false;
    // number_ stays -1 when the position named no entry or no free number was given, so nothing is
    // written and Save returns false.
    if (number_ < 0 || number_ >= kMaxProfilesPerFile) {
        platform::log::Warning(std::string("the ") + EntryWord(kind_) + " was not saved: no free " + ListWord(kind_) +
                               " number in " + file_);
    } else {
        if (name_) nameText_ = name_->text();
        // The profile first: the list never names a section that is not
        // written. A failed list entry is tried again at the next save.
        ok = WriteEntry(ToStoreText(nameText_)).LogIfFailed(file_);
        if (ok && append_) {
            ok = AppendToList(file_, number_).LogIfFailed(file_);
            if (ok) append_ = false;
        }
    }
    if (ok) saved_ = true;
    QApplication::restoreOverrideCursor();
    return ok;
}

// Escape and the close button end with kClosedResult without writing; an earlier save still shows
// through Saved().
void CEntryEditor::reject() { done(kClosedResult); }

}  // namespace dialogs
