#pragma once
// The base of the editors of a library entry (a macro, a recoil pattern):
// the editor opens on the entry at a list position of its settings file or
// on a new entry, shows the main window's background in the background
// area, and saves the entry's section and, the first time for a new entry,
// its place in the list.
//
// Opening one (the list panel of the main window):
//
//     editor.Prepare(position);                     // the entry at a list position
//     editor.Prepare(-1, freeNumber, defaultName);  // or a new one
//     editor.SetBackgroundLayer(layer);             // optional: the window's background area
//     editor.exec();
//     if (editor.Saved()) ... read the list again ...
//
// exec() returns kSavedResult after a save and kClosedResult when closed
// without saving. Every editor is titled and registered as "Talvex_Macro",
// so the main window finds whichever is open and closes it with WM_CLOSE
// (which does not save).
//
// An editor says what differs: which values an entry has (ResetEntry,
// LoadEntry), how the controls show them (ShowEntry) and how the entry is
// written (WriteEntry).
#include <QImage>
#include <QString>

#include <string>
#include <string_view>

#include "dialogs/skinned_dialog.h"
#include "store/macro_files.h"

namespace controls {
class CClrEdit;
}

namespace dialogs {

class CEntryEditor : public CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Talvex_Macro";
    static constexpr int kSavedResult = 1;
    static constexpr int kClosedResult = 2;
    // The control ids the edits report their typing with: the delay edits
    // one, every other edit the other.
    static constexpr int kEditId = 20481;
    static constexpr int kDelayEditId = 20482;
    static constexpr int kEditFontHeight = 18;

    ~CEntryEditor() override;

    // Position -1: a new entry, stored under `newNumber` with the name
    // `newName` (the opener picks both from its list). Otherwise the entry
    // at that list position of the file is loaded.
    void Prepare(int position, int newNumber = -1, const QString& newName = {});
    // The picture drawn over the background area (skin::kBackgroundArea):
    // the main window's background with its frame.
    void SetBackgroundLayer(const QImage& layer);
    // The main window's default background area (its default picture, the
    // frame and the shade over both), for showing an editor without it.
    static QImage DefaultBackgroundLayer();

    // Writes the entry (and, the first time for a new one, its place in the
    // list). False, with the reason on the log, when a write failed.
    bool Save();
    // True once a save succeeded.
    bool Saved() const { return saved_; }
    void reject() override;

    int ProfileNumber() const { return number_; }
    bool IsNew() const { return new_; }
    controls::CClrEdit* NameEdit() const { return name_; }

protected:
    CEntryEditor(QWidget* parent, std::string file, std::string_view positions, ProfileKind kind);

    const std::string& File() const { return file_; }
    void SaveAndClose();
    // Places (and on the first run makes) the edit of entry `key`; true when
    // it was made now, for the settings made once.
    bool PlaceEdit(controls::CClrEdit*& edit, std::string_view key, int controlId, int fontHeight);
    // Only digits can be typed into `edit`.
    static void AcceptDigitsOnly(controls::CClrEdit* edit);
    // The background layer over the background area.
    void PaintBackgroundLayer(QPainter& painter) const;

    // The values of an entry as a new one has them; `position` is the list
    // position being opened (-1 for a new entry).
    virtual void ResetEntry(int position) = 0;
    // Takes the stored entry's values (its name is taken already).
    virtual void LoadEntry(const MacroProfile& profile) = 0;
    // A list position that names no entry.
    virtual void LoadMissing() {}
    // Shows the entry in the controls, when they are made.
    virtual void ShowEntry() = 0;
    // What the editor finishes before it writes (a recording, say).
    virtual void BeforeSave() {}
    virtual platform::ini::WriteOutcome WriteEntry(std::u16string_view name) = 0;

    QString nameText_;
    controls::CClrEdit* name_ = nullptr;

private:
    void Load(int position);

    std::string file_;
    ProfileKind kind_;
    int number_ = -1;
    bool new_ = false;
    bool append_ = false;
    bool saved_ = false;
    QImage layer_;
};

}  // namespace dialogs
