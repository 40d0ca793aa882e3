#pragma once
// The recoil editor: a pattern's name, its shot count (1 to 8, chosen from a
// drop-down menu) and, per shot, the delay and the vertical and horizontal
// pull, each set with plus and minus buttons (which repeat while held) or
// typed. Typed values are tidied and kept in range whenever a key is
// released. Saving writes the pattern to the recoil settings file.
//
// Opening it (the list panel of the main window):
//
//     recoil::CDlgPressureGunSet editor(window, recoilFile);
//     editor.Prepare(position);                     // edit the pattern at a list position
//     editor.Prepare(-1, freeNumber, defaultName);  // or a new one
//     editor.SetBackgroundLayer(layer);             // optional: the window's background area
//     editor.exec();
//     if (editor.Saved()) ... read the list again ...
//
// The presets (list positions 0 to 7) open with their names locked. exec()
// returns 1 after a save and 2 when closed without saving. The window is
// titled and registered as "Talvex_Macro", as the macro editor is, so the
// main window closes it with WM_CLOSE (which does not save).
#include <QImage>
#include <QString>

#include <array>
#include <string>

#include "dialogs/skinned_dialog.h"
#include "recoil/shots.h"

class QTimer;

namespace controls {
class CBitmapBtn;
class CClrEdit;
}  // namespace controls

namespace recoil {

class CDlgPressureGunSet : public dialogs::CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Talvex_Macro";
    static constexpr int kSavedResult = 1;
    static constexpr int kClosedResult = 2;
    // List positions below this hold the presets, whose names stay.
    static constexpr int kPresetPositions = 8;
    // A held step button steps once in this many milliseconds.
    static constexpr int kRepeatMs = 100;

    // The rows of plus and minus buttons, by their layout keys.
    enum StepRow { kVerticalPlus, kVerticalMinus, kHorizontalMinus, kHorizontalPlus, kDelayPlus, kDelayMinus, kStepRows };

    CDlgPressureGunSet(QWidget* parent, std::string recoilFile);
    ~CDlgPressureGunSet() override;

    // Position -1: a new pattern, stored under `newNumber` with the name
    // `newName` (the opener picks both from its list). Otherwise the pattern
    // at that list position of the recoil file is loaded. Call before exec().
    void Prepare(int position, int newNumber = -1, const QString& newName = {});
    // The picture drawn over the editor's background area (856 x 700 at
    // x = 313): the main window's background with its frame.
    void SetBackgroundLayer(const QImage& layer);
    // True once a save succeeded.
    bool Saved() const { return saved_; }

    void Skin() override;
    void reject() override;
    // Writes the pattern (and, the first time for a new one, its place in the
    // list). False, with the reason on the log, when a write failed.
    bool Save();

    // ---- State, for the opener and the tests ----
    int ProfileNumber() const { return number_; }
    bool IsNew() const { return new_; }
    bool NameEditable() const { return nameEditable_; }
    int ShotCount() const { return count_; }
    int RepeatType() const { return repeatType_; }
    // The shots the columns show now (the first ShotCount() columns).
    std::vector<Shot> Shots() const;
    // Where column `column` sits from the first one.
    static int ColumnOffsetOf(int column, int shotCount) { return ColumnOffset(column, shotCount); }

    controls::CBitmapBtn* CloseButton() const { return close_; }
    controls::CBitmapBtn* CancelButton() const { return cancel_; }
    controls::CBitmapBtn* SaveButton() const { return save_; }
    controls::CBitmapBtn* ShotsButton() const { return shots_; }
    controls::CBitmapBtn* StepButton(StepRow row, int column) const;
    controls::CClrEdit* NameEdit() const { return name_; }
    controls::CClrEdit* ValueEdit(ShotValue value, int column) const;

protected:
    void PaintContents(QPainter& painter) const override;
    void OnMenuChoice(int item) override;
    platform::LRESULT OnOtherMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load(int position);
    void Fill();
    void LayOutColumns();
    void SetShotCount(int count);
    void Step(StepRow row, int column);
    void OpenShotMenu();
    void SaveAndClose();
    void CorrectFocusedEdit();
    void RepeatTick();

    std::string file_;
    int number_ = -1;
    bool new_ = false;
    bool append_ = false;
    bool saved_ = false;
    bool nameEditable_ = true;
    QString nameText_;
    int count_ = 1;
    int repeatType_ = 0;
    std::array<Shot, kMaxShots> loaded_{};
    QImage layer_;
    QImage shotPicture_;

    QTimer* repeat_ = nullptr;
    controls::HWND repeating_ = 0;
    controls::CBitmapBtn* close_ = nullptr;
    controls::CBitmapBtn* cancel_ = nullptr;
    controls::CBitmapBtn* save_ = nullptr;
    controls::CBitmapBtn* shots_ = nullptr;
    std::array<std::array<controls::CBitmapBtn*, kMaxShots>, kStepRows> steps_{};
    controls::CClrEdit* name_ = nullptr;
    std::array<std::array<controls::CClrEdit*, kMaxShots>, 3> values_{};
};

}  // namespace recoil
