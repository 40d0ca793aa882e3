#pragma once
// The programs bound to the current profile: while one of them is the
// program in front, the service puts this profile into the mouse. The list
// shows each program's name and path; programs are added from the ones
// running now or by choosing a file, and removed. A program that another
// profile holds moves here, and the dialog says so. Nothing is stored until
// the user confirms; the caller then writes the list.
//
// The window is titled "Talvex_Programs". exec() returns 1 (confirmed, see
// Programs()) or 2.
#include <QString>
#include <functional>
#include <vector>

#include "dialogs/skinned_dialog.h"
#include "store/programs.h"

namespace controls {
class CBitmapBtn;
class CListBoxEx;
}  // namespace controls

namespace dialogs {

class CProgramsDlg : public CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int kConfirmed = 1;
    static constexpr int kCancelled = 2;
    static constexpr const char* kTitle = "Talvex_Programs";

    // What the dialog asks of its owner.
    struct Sources {
        // The programs running now, as the user knows them (name, and the
        // entry they are stored under).
        std::function<std::vector<store::ProgramEntry>()> running;
        // Lets the user pick one of them (an index into the list), -1 when
        // cancelled.
        std::function<int(const std::vector<store::ProgramEntry>&)> pick;
        // A program file chosen by the user; empty when cancelled.
        std::function<QString()> chooseFile;
        // The name of the other profile that holds the program; empty when
        // none does.
        std::function<QString(const store::ProgramEntry&)> heldBy;
    };

    CProgramsDlg(QWidget* parent, std::vector<store::ProgramEntry> programs, Sources sources);

    void Skin() override;
    void reject() override;

    const std::vector<store::ProgramEntry>& Programs() const { return programs_; }
    // The line the dialog shows about the last program it moved here; empty
    // when none moved.
    const QString& Notice() const { return notice_; }

    void AddRunning();
    void AddFile();
    void RemoveSelected();
    // Adds `entry` (nothing when the list holds it or is full); true when
    // added.
    bool Add(const store::ProgramEntry& entry);

    controls::CListBoxEx* List() const { return list_; }
    controls::CBitmapBtn* ConfirmButton() const { return confirm_; }
    controls::CBitmapBtn* AddRunningButton() const { return addRunning_; }
    controls::CBitmapBtn* AddFileButton() const { return addFile_; }
    controls::CBitmapBtn* RemoveButton() const { return remove_; }

    // The text of one list row.
    static QString RowText(const store::ProgramEntry& entry);

protected:
    void PaintContents(QPainter& painter) const override;
    platform::LRESULT OnOtherMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) override;

private:
    void FillList();
    void UpdateButtons();

    std::vector<store::ProgramEntry> programs_;
    Sources sources_;
    QString notice_;
    int selected_ = -1;
    controls::CListBoxEx* list_ = nullptr;
    controls::CBitmapBtn* close_ = nullptr;
    controls::CBitmapBtn* cancel_ = nullptr;
    controls::CBitmapBtn* confirm_ = nullptr;
    controls::CBitmapBtn* addRunning_ = nullptr;
    controls::CBitmapBtn* addFile_ = nullptr;
    controls::CBitmapBtn* remove_ = nullptr;
};

}  // namespace dialogs
