#pragma once
// The recoil editor: a pattern's name, its shot count (1 to 8, chosen from a
// drop-down menu) and, per shot, the delay and the vertical and horizontal
// pull, each set with plus and minus buttons (which repeat while held) or
// typed. Typed values are tidied and kept in range whenever a key is
// released. Saving writes the pattern to the recoil settings file.
//
// It opens, shows the window's background and saves as every entry editor
// does (dialogs::CEntryEditor). The presets (list positions 0 to 7) open with
// their names locked.
#include <QImage>
#include <QString>

#include <array>
#include <string>

#include "dialogs/entry_editor.h"
#include "recoil/shots.h"

class QTimer;

namespace controls {
class CBitmapBtn;
class CClrEdit;
}  // namespace controls

namespace recoil {

class CDlgPressureGunSet : public dialogs::CEntryEditor {
    Q_OBJECT
public:
    // List positions below this hold the presets, whose names stay.
    static constexpr int kPresetPositions = 8;
    // A held step button steps once in this many milliseconds.
    static constexpr int kRepeatMs = 100;

    // The rows of plus and minus buttons, by their layout keys.
    enum StepRow { kVerticalPlus, kVerticalMinus, kHorizontalMinus, kHorizontalPlus, kDelayPlus, kDelayMinus, kStepRows };

    CDlgPressureGunSet(QWidget* parent, std::string recoilFile);
    ~CDlgPressureGunSet() override;

    void Skin() override;
    void reject() override;

    // ---- State, for the opener and the tests ----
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
    controls::CClrEdit* ValueEdit(ShotValue value, int column) const;

protected:
    void ResetEntry(int position) override;
    void LoadEntry(const MacroProfile& profile) override;
    void LoadMissing() override { count_ = 1; }
    void ShowEntry() override { Fill(); }
    platform::ini::WriteOutcome WriteEntry(std::u16string_view name) override;
    void PaintContents(QPainter& painter) const override;
    void OnMenuChoice(int item) override;
    platform::LRESULT OnOtherMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void LayOutColumns();
    void SetShotCount(int count);
    void Step(StepRow row, int column);
    void OpenShotMenu();
    void CorrectFocusedEdit();
    void RepeatTick();

    bool nameEditable_ = true;
    int count_ = 1;
    int repeatType_ = 0;
    std::array<Shot, kMaxShots> loaded_{};
    QImage shotPicture_;

    QTimer* repeat_ = nullptr;
    controls::HWND repeating_ = 0;
    controls::CBitmapBtn* close_ = nullptr;
    controls::CBitmapBtn* cancel_ = nullptr;
    controls::CBitmapBtn* save_ = nullptr;
    controls::CBitmapBtn* shots_ = nullptr;
    std::array<std::array<controls::CBitmapBtn*, kMaxShots>, kStepRows> steps_{};
    std::array<std::array<controls::CClrEdit*, kMaxShots>, 3> values_{};
};

}  // namespace recoil
