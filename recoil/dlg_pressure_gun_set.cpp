/*
 * Drives the recoil editor window. The entry hooks fill loaded_, count_ and repeatType_, and Fill
 * copies them into the controls, which exist only once Skin has made them. Shots reads the visible
 * edits back, clamped, for WriteEntry. A held step button starts a timer that keeps sending that
 * button's click. An application-wide event filter keeps Escape and Enter from the dialog and
 * corrects the focused edit whenever a key is released.
 */
#include "recoil/dlg_pressure_gun_set.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "controls/clr_edit.h"
#include "dialogs/dialog_support.h"
#include "dialogs/layout_keys.h"
#include "platform/log/log.h"
#include "skin/language.h"
#include "skin/skin.h"
#include "store/macro_files.h"

namespace recoil {

using controls::CBitmapBtn;
using controls::CClrEdit;

namespace {

namespace keys = dialogs::layout::recoil_edit;
using dialogs::layout::Key;

// Delay, Vertical and Horizontal map to 0, 1 and 2, the rows of values_ and kValueRowInfo.
std::size_t Index(ShotValue value) { return static_cast<std::size_t>(value); }

// Shifts a first-column layout rect to the right, e.g. column 2 of 4 shots moves 2 * (390 / 4) =
// 194.
QRect Moved(const QRect& r, int column, int count) { return r.translated(ColumnOffset(column, count), 0); }

constexpr const char* kShotMenu = "PressureGun";
constexpr int kShotMenuRowHeight = 24;
constexpr int kValueFontHeight = 15;
constexpr int kRepeatMs = CDlgPressureGunSet::kRepeatMs;
// A held button starts repeating after this long: a click, even a slow
// one, is over by then and stays one step.
constexpr int kRepeatDelayMs = 400;
// What a new shot count repaints: the columns' pictures.
constexpr QRect kColumnsArea(QPoint(600, 379), QPoint(1040, 464));

// kStepRowInfo follows the StepRow enum's order, so kStepRowInfo[row] gives that row's layout key,
// the value it changes and the step, one unit up or down.
struct StepRowInfo {
    int key;
    ShotValue value;
    int step;
};
constexpr StepRowInfo kStepRowInfo[CDlgPressureGunSet::kStepRows] = {
    {keys::kVerticalPlus, ShotValue::Vertical, 1},      {keys::kVerticalMinus, ShotValue::Vertical, -1},
    {keys::kHorizontalMinus, ShotValue::Horizontal, -1}, {keys::kHorizontalPlus, ShotValue::Horizontal, 1},
    {keys::kDelayPlus, ShotValue::Delay, 1},            {keys::kDelayMinus, ShotValue::Delay, -1},
};

struct ValueRowInfo {
    int key;
    int controlId;
    // Shown by a newly placed edit until Fill sets the real value.
    const char* initial;
};
// Indexed by ShotValue.
constexpr ValueRowInfo kValueRowInfo[3] = {
    {keys::kDelay, CDlgPressureGunSet::kDelayEditId, "100"},
    {keys::kVertical, CDlgPressureGunSet::kEditId, "0"},
    {keys::kHorizontal, CDlgPressureGunSet::kEditId, "0"},
};

}  // namespace

CDlgPressureGunSet::CDlgPressureGunSet(QWidget* parent, std::string recoilFile)
    : CEntryEditor(parent, std::move(recoilFile), keys::kPositions, ProfileKind::Recoil) {
    // The interval set here is the repeat pace; the first tick after a press waits kRepeatDelayMs
    // instead (see OnOtherMessage).
    repeat_ = new QTimer(this);
    repeat_->setInterval(kRepeatMs);
    connect(repeat_, &QTimer::timeout, this, [this] { RepeatTick(); });
    // Keys reach the focused edit, not the dialog: the editor looks at them
    // first (Escape and Enter never close it, released keys correct values).
    qApp->installEventFilter(this);
}

CDlgPressureGunSet::~CDlgPressureGunSet() { qApp->removeEventFilter(this); }

// ---- Opening -------------------------------------------------------------------------

void CDlgPressureGunSet::ResetEntry(int position) {
    // Positions 0 to 7 are presets with locked names; any other position, e.g. -1 or 8, keeps the
    // name editable.
    nameEditable_ = position < 0 || position >= kPresetPositions;
    // Clears every column to the default shot and the count to one.
    loaded_ = {};
    repeatType_ = 0;
    count_ = 1;
}

void CDlgPressureGunSet::LoadEntry(const MacroProfile& profile) {
    repeatType_ = profile.repeatType;
    // PatternForEditing gives a count clamped to 1..8 and eight columns, defaults where the body
    // holds no shot.
    const EditedPattern pattern = PatternForEditing(profile.bulletNum, profile.body);
    count_ = pattern.count;
    loaded_ = pattern.shots;
}

void CDlgPressureGunSet::Fill() {
    if (!name_) return;  // the controls are made when the editor first shows
    name_->setText(nameText_);
    name_->setEnabled(nameEditable_);
    // All eight columns are filled, hidden ones too, so raising the count later shows loaded or
    // default values.
    for (int c = 0; c < kMaxShots; ++c) {
        const Shot& shot = loaded_[static_cast<std::size_t>(c)];
        values_[Index(ShotValue::Delay)][static_cast<std::size_t>(c)]->setText(QString::number(shot.delay));
        values_[Index(ShotValue::Vertical)][static_cast<std::size_t>(c)]->setText(QString::number(shot.vertical));
        values_[Index(ShotValue::Horizontal)][static_cast<std::size_t>(c)]->setText(QString::number(shot.horizontal));
    }
    SetShotCount(count_);
}

CBitmapBtn* CDlgPressureGunSet::StepButton(StepRow row, int column) const {
    // Out-of-range rows or columns give null instead of indexing past the arrays.
    if (row < 0 || row >= kStepRows || column < 0 || column >= kMaxShots) return nullptr;
    return steps_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

CClrEdit* CDlgPressureGunSet::ValueEdit(ShotValue value, int column) const {
    if (column < 0 || column >= kMaxShots) return nullptr;
    return values_[Index(value)][static_cast<std::size_t>(column)];
}

std::vector<Shot> CDlgPressureGunSet::Shots() const {
    std::vector<Shot> shots;
    // Only the first count_ columns are read, so values in hidden columns are not saved.
    for (int c = 0; c < count_; ++c) {
        const auto text = [&](ShotValue v) {
            const CClrEdit* edit = ValueEdit(v, c);
            // A missing edit reads as empty text, which TextValue takes as 0 before the clamp.
            return edit ? edit->text().toStdString() : std::string();
        };
        // What the edits hold is what gets saved, clamped to the ranges the
        // key-up correction enforces.
        const auto value = [&](ShotValue v) {
            const ValueRange range = RangeOf(v);
            return std::clamp(TextValue(text(v)), range.low, range.high);
        };
        shots.push_back(Shot{value(ShotValue::Delay), value(ShotValue::Vertical), value(ShotValue::Horizontal)});
    }
    return shots;
}

// ---- Skin ----------------------------------------------------------------------------

void CDlgPressureGunSet::Skin() {
    // name_ is placed late in Skin, so null here means this is the first call and no controls
    // exist yet.
    const bool first = name_ == nullptr;
    BeginSkin(keys::kScreen, keys::kMaskScreen);
    // Both the close and cancel buttons dismiss without saving; only save goes through
    // SaveAndClose.
    PlaceButton(close_, keys::kClose, [this] { reject(); }, false);
    PlaceButton(cancel_, keys::kCancel, [this] { reject(); });
    PlaceButton(save_, keys::kSave, [this] { SaveAndClose(); });
    PlaceButton(shots_, keys::kShots, [this] { OpenShotMenu(); });
    // Every column's buttons look like the first column's, which is where
    // the screen pictures draw them.
    for (int row = 0; row < kStepRows; ++row) {
        for (int c = 0; c < kMaxShots; ++c) {
            CBitmapBtn*& button = steps_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)];
            // Records whether the button was still null, so press notifications are switched on
            // only when the button is new.
            const bool made = button == nullptr;
            const skin::LayoutItem item = PlaceButton(
                button, kStepRowInfo[row].key, [this, row, c] { Step(static_cast<StepRow>(row), c); }, false);
            button->SetToolTip(QString::fromStdString(item.text), true);
            if (made) button->pressNotifications = true;
        }
    }
    for (std::size_t v = 0; v < 3; ++v) {
        for (CClrEdit*& edit : values_[v]) {
            // The setup below runs only for edits PlaceEdit reports true for.
            if (!PlaceEdit(edit, Key(kValueRowInfo[v].key), kValueRowInfo[v].controlId, kValueFontHeight)) continue;
            edit->setAlignment(Qt::AlignCenter);
            edit->setText(QString::fromLatin1(kValueRowInfo[v].initial));
            // The delay takes digits only, since its range has no negatives; the pull offsets take
            // a signed integer.
            if (static_cast<ShotValue>(v) == ShotValue::Delay)
                AcceptDigitsOnly(edit);
            else
                edit->SetSignedInteger();
        }
    }
    PlaceEdit(name_, Key(keys::kNameEdit), kEditId, kEditFontHeight);
    const skin::LayoutBox shot = skin::ReadLayoutBox(keys::kPositions, Key(keys::kShot));
    // A missing shot picture is only logged; PaintContents then draws no shot pictures.
    if (!skin::LoadAlphaImage(skin::SkinPicturePath(shot.text), shotPicture_))
        platform::log::Debug("the recoil editor has no shot picture \"" + shot.text + "\"\n");
    EndSkin();
    // The first call loads the entry into the new controls; later calls keep what was typed and
    // only re-lay the columns.
    if (first) Fill();
    else LayOutColumns();
}

void CDlgPressureGunSet::LayOutColumns() {
    if (!name_) return;
    const auto place = [this](QWidget* w, int key, int c) {
        // Each column's controls are placed at the first column's layout rect shifted for the
        // current count, and columns from count_ on are hidden.
        w->setGeometry(Moved(skin::ToQRect(skin::ReadLayoutItem(keys::kPositions, Key(key)).rect), c, count_));
        w->setVisible(c < count_);
    };
    for (int c = 0; c < kMaxShots; ++c) {
        for (int row = 0; row < kStepRows; ++row)
            place(steps_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)], kStepRowInfo[row].key, c);
        for (std::size_t v = 0; v < 3; ++v) place(values_[v][static_cast<std::size_t>(c)], kValueRowInfo[v].key, c);
    }
}

void CDlgPressureGunSet::SetShotCount(int count) {
    // Clamped to 1..8, e.g. 0 becomes 1 and 12 becomes 8; before Skin only the count is stored.
    count_ = EditableShotCount(count);
    if (!shots_) return;
    const QString text = QString::number(count_);
    shots_->SetCaption(text);
    shots_->SetToolTip(text, true);
    LayOutColumns();
    // The shot pictures depend on count_, so their area is repainted.
    update(kColumnsArea);
}

// ---- Painting ------------------------------------------------------------------------

void CDlgPressureGunSet::PaintContents(QPainter& p) const {
    PaintBackgroundLayer(p);
    skin::DrawLayoutImage(keys::kPositions, Key(keys::kPattern), "skins/", p);
    if (!shotPicture_.isNull()) {
        const QRect first = skin::ToQRect(skin::ReadLayoutItem(keys::kPositions, Key(keys::kShot)).rect);
        // One shot picture for each visible column, at the same offsets as its controls.
        for (int c = 0; c < count_; ++c) p.drawImage(Moved(first, c, count_), shotPicture_);
    }
    p.setPen(Qt::white);
    p.setFont(skin::SkinFont(21));
    skin::DrawLayoutText(keys::kPositions, Key(keys::kTitle), p, skin::kTextWordBreak);
    p.setFont(skin::SkinFont(18));
    for (int key : {keys::kHint, keys::kDelayLabel, keys::kPullDownLabel, keys::kSidewaysLabel, keys::kShotsLabel})
        skin::DrawLayoutText(keys::kPositions, Key(key), p, skin::kTextWordBreak);
    // Only the presets have a picture; other numbers name no entry.
    skin::DrawLayoutImage(keys::kPositions, Key(keys::PresetPicture(ProfileNumber())), "skins/DefaultPic/", p);
}

// ---- Commands ------------------------------------------------------------------------

void CDlgPressureGunSet::Step(StepRow row, int column) {
    // e.g. kHorizontalMinus gives the Horizontal value with step -1.
    const StepRowInfo& info = kStepRowInfo[row];
    CClrEdit* edit = ValueEdit(info.value, column);
    if (!edit) return;
    // Stepped clamps to the range: vertical plus at "0" stays 0, since vertical runs from
    // -kShotPullMax to 0.
    edit->setText(QString::number(Stepped(info.value, edit->text().toStdString(), info.step)));
    // Latches only the clicked column's button in this row and releases the others.
    for (int c = 0; c < kMaxShots; ++c) steps_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)]->SetLatched(c == column);
}

void CDlgPressureGunSet::OpenShotMenu() {
    // The menu opens just below the shots button.
    const QPoint at = shots_->mapToGlobal(QPoint(0, shots_->height()));
    controls::CBtnMenu* menu = controls::OpenNamedMenu(this, Handle(), kShotMenu, kShotMenuRowHeight, at, shots_->height());
    // Items " 1" to " 8" carry ids 0 to 7; OnMenuChoice maps id n back to n + 1 shots.
    for (int n = 1; n <= kMaxShots; ++n) menu->AddItem(QStringLiteral(" %1").arg(n), n - 1, 0, true);
    menu->Create();
}

void CDlgPressureGunSet::OnMenuChoice(int item) {
    // The menu is closed even when the choice is out of range.
    CloseOwnMenu();
    if (item < 0 || item >= kMaxShots) return;
    SetShotCount(item + 1);
}

platform::ini::WriteOutcome CDlgPressureGunSet::WriteEntry(std::u16string_view name) {
    // The body's fire code comes from the profile number, and count_ is stored beside it.
    return WriteRecoilProfile(File(), ProfileNumber(), name, EncodeShots(ProfileNumber(), Shots()), count_, repeatType_, 0);
}

void CDlgPressureGunSet::reject() {
    // Stops the repeat so a held button cannot keep stepping once the dialog is dismissed.
    repeat_->stop();
    repeating_ = 0;
    CEntryEditor::reject();
}

// ---- Messages and keys -------------------------------------------------------------------

platform::LRESULT CDlgPressureGunSet::OnOtherMessage(std::uint32_t msg, controls::WPARAM, controls::LPARAM lParam) {
    if (msg == controls::kButtonPressedMsg) {
        // lParam is the pressed button's handle; start(kRepeatDelayMs) makes the first tick wait
        // 400 ms.
        repeating_ = static_cast<controls::HWND>(lParam);
        repeat_->start(kRepeatDelayMs);
        return 0;
    }
    if (msg == controls::kButtonReleasedMsg) {
        repeating_ = 0;
        repeat_->stop();
        return 0;
    }
    return 0;
}

void CDlgPressureGunSet::RepeatTick() {
    if (repeating_ == 0) return;
    // start() replaced the interval with the delay, so each tick restores 100 ms; a button held
    // for one second ticks at 400, 500, and so on up to 1000 ms.
    repeat_->setInterval(kRepeatMs);
    // Replays a BN_CLICKED for the held button, as its own click would send.
    OnMessage(controls::WM_COMMAND, controls::MakeWParam(0, controls::BN_CLICKED), static_cast<controls::LPARAM>(repeating_));
}

bool CDlgPressureGunSet::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Key events for widgets in other windows pass on untouched.
    if (!widget || widget->window() != this) return false;
    // A key the edit leaves travels on to the dialog; look at it once, where
    // it starts.
    QWidget* focus = QApplication::focusWidget();
    // A key is handled only on the focused widget of this dialog, or on the dialog itself when
    // nothing in it has focus, so a key passed on from an edit is seen once.
    if (widget != (focus && focus->window() == this ? focus : this)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Escape, Return and Enter presses are consumed; other presses reach the edit.
    if (type == QEvent::KeyPress) return key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // On release the edit has already applied the key, so its text is corrected now and the
    // release still continues.
    CorrectFocusedEdit();
    return false;
}

void CDlgPressureGunSet::CorrectFocusedEdit() {
    QWidget* focus = QApplication::focusWidget();
    for (std::size_t v = 0; v < 3; ++v) {
        for (CClrEdit* edit : values_[v]) {
            // Only the focused edit is corrected, with its row's range; setText runs only when
            // CorrectedText reports a change.
            if (edit != focus) continue;
            if (const std::optional<std::string> corrected = CorrectedText(static_cast<ShotValue>(v), edit->text().toStdString()))
                edit->setText(QString::fromStdString(*corrected));
            return;
        }
    }
}

}  // namespace recoil
