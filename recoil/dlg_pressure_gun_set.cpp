#include "recoil/dlg_pressure_gun_set.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "controls/clr_edit.h"
#include "dialogs/dialog_support.h"
#include "platform/log/log.h"
#include "skin/language.h"
#include "skin/skin.h"
#include "store/macro_files.h"

namespace recoil {

using controls::CBitmapBtn;
using controls::CClrEdit;

namespace {

constexpr const char* kScreen = "PRESSUREGUN_EDIT_SCREEN";
// The recoil editor has the macro editor's outline.
constexpr const char* kMaskScreen = "MACRO_EDIT_SCREEN";
constexpr const char* kPositions = "PRESSUREGUN_EDIT_POS";
constexpr const char* kShotMenu = "PressureGun";
constexpr int kShotMenuRowHeight = 24;
constexpr int kNameEditId = 20481;
constexpr int kDelayEditId = 20482;
constexpr int kOffsetEditId = 20481;
constexpr int kRepeatMs = CDlgPressureGunSet::kRepeatMs;
// A held button starts repeating after this long: a click, even a slow
// one, is over by then and stays one step.
constexpr int kRepeatDelayMs = 400;
constexpr QRect kBackgroundArea(313, 0, 856, 700);
// What a new shot count repaints: the columns' pictures.
constexpr QRect kColumnsArea(QPoint(600, 379), QPoint(1040, 464));

struct StepRowInfo {
    const char* key;
    ShotValue value;
    int step;
};
constexpr StepRowInfo kStepRowInfo[CDlgPressureGunSet::kStepRows] = {
    {"5", ShotValue::Vertical, 1},    {"6", ShotValue::Vertical, -1}, {"7", ShotValue::Horizontal, -1},
    {"8", ShotValue::Horizontal, 1}, {"9", ShotValue::Delay, 1},     {"10", ShotValue::Delay, -1},
};

struct ValueRowInfo {
    const char* key;
    int controlId;
    const char* initial;
};
// Indexed by ShotValue.
constexpr ValueRowInfo kValueRowInfo[3] = {
    {"20", kDelayEditId, "100"}, {"21", kOffsetEditId, "0"}, {"22", kOffsetEditId, "0"}};

std::size_t Index(ShotValue value) { return static_cast<std::size_t>(value); }

QRect Moved(const QRect& r, int column, int count) { return r.translated(ColumnOffset(column, count), 0); }

}  // namespace

CDlgPressureGunSet::CDlgPressureGunSet(QWidget* parent, std::string recoilFile)
    : CSkinnedDialog(parent, kTitle, kPositions), file_(std::move(recoilFile)) {
    repeat_ = new QTimer(this);
    repeat_->setInterval(kRepeatMs);
    connect(repeat_, &QTimer::timeout, this, [this] { RepeatTick(); });
    // Keys reach the focused edit, not the dialog: the editor looks at them
    // first (Escape and Enter never close it, released keys correct values).
    qApp->installEventFilter(this);
}

CDlgPressureGunSet::~CDlgPressureGunSet() { qApp->removeEventFilter(this); }

// ---- Opening -------------------------------------------------------------------------

void CDlgPressureGunSet::Prepare(int position, int newNumber, const QString& newName) {
    new_ = position < 0;
    append_ = new_;
    nameEditable_ = new_ || position >= kPresetPositions;
    loaded_ = {};
    repeatType_ = 0;
    if (new_) {
        number_ = newNumber;
        nameText_ = newName;
        count_ = 1;
    } else {
        Load(position);
    }
    Fill();
}

void CDlgPressureGunSet::Load(int position) {
    number_ = SectionNumberAt(file_, position);
    if (number_ < 0) {
        platform::log::Warning("the recoil list of " + file_ + " has no entry " + std::to_string(position));
        count_ = 1;
        return;
    }
    const MacroProfile profile = ReadRecoilProfile(file_, number_);
    nameText_ = dialogs::FromStoreText(profile.name);
    repeatType_ = profile.repeatType;
    const EditedPattern pattern = PatternForEditing(profile.bulletNum, profile.body);
    count_ = pattern.count;
    loaded_ = pattern.shots;
}

void CDlgPressureGunSet::Fill() {
    if (!name_) return;  // the controls are made when the editor first shows
    name_->setText(nameText_);
    name_->setEnabled(nameEditable_);
    for (int c = 0; c < kMaxShots; ++c) {
        const Shot& shot = loaded_[static_cast<std::size_t>(c)];
        values_[Index(ShotValue::Delay)][static_cast<std::size_t>(c)]->setText(QString::number(shot.delay));
        values_[Index(ShotValue::Vertical)][static_cast<std::size_t>(c)]->setText(QString::number(shot.vertical));
        values_[Index(ShotValue::Horizontal)][static_cast<std::size_t>(c)]->setText(QString::number(shot.horizontal));
    }
    SetShotCount(count_);
}

void CDlgPressureGunSet::SetBackgroundLayer(const QImage& layer) {
    layer_ = layer;
    update();
}

CBitmapBtn* CDlgPressureGunSet::StepButton(StepRow row, int column) const {
    if (row < 0 || row >= kStepRows || column < 0 || column >= kMaxShots) return nullptr;
    return steps_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

CClrEdit* CDlgPressureGunSet::ValueEdit(ShotValue value, int column) const {
    if (column < 0 || column >= kMaxShots) return nullptr;
    return values_[Index(value)][static_cast<std::size_t>(column)];
}

std::vector<Shot> CDlgPressureGunSet::Shots() const {
    std::vector<Shot> shots;
    for (int c = 0; c < count_; ++c) {
        const auto text = [&](ShotValue v) {
            const CClrEdit* edit = ValueEdit(v, c);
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
    const bool first = name_ == nullptr;
    BeginSkin(kScreen, kMaskScreen);
    PlaceButton(close_, "1", [this] { reject(); }, false);
    PlaceButton(cancel_, "2", [this] { reject(); });
    PlaceButton(save_, "3", [this] { SaveAndClose(); });
    PlaceButton(shots_, "4", [this] { OpenShotMenu(); });
    // Every column's buttons look like the first column's, which is where
    // the screen pictures draw them.
    for (int row = 0; row < kStepRows; ++row) {
        for (int c = 0; c < kMaxShots; ++c) {
            CBitmapBtn*& button = steps_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)];
            const bool made = button == nullptr;
            const skin::LayoutItem item = PlaceButton(
                button, kStepRowInfo[row].key, [this, row, c] { Step(static_cast<StepRow>(row), c); }, false);
            button->SetToolTip(QString::fromStdString(item.text), true);
            if (made) button->pressNotifications = true;
        }
    }
    for (std::size_t v = 0; v < 3; ++v) {
        for (CClrEdit*& edit : values_[v]) {
            const bool made = edit == nullptr;
            skin::PlaceControl(this, edit, kPositions, kValueRowInfo[v].key, [](QWidget* p) { return new CClrEdit(p); });
            if (!made) continue;
            edit->controlId = kValueRowInfo[v].controlId;
            edit->setFont(skin::SkinFont(15));
            edit->setAlignment(Qt::AlignCenter);
            edit->setText(QString::fromLatin1(kValueRowInfo[v].initial));
            if (static_cast<ShotValue>(v) == ShotValue::Delay)
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            else
                edit->SetSignedInteger();
        }
    }
    skin::PlaceControl(this, name_, kPositions, "19", [](QWidget* p) { return new CClrEdit(p); });
    if (first) {
        name_->controlId = kNameEditId;
        name_->setFont(skin::SkinFont(18));
    }
    const skin::LayoutBox shot = skin::ReadLayoutBox(kPositions, "12");
    if (!skin::LoadAlphaImage(skin::SkinPicturePath(shot.text), shotPicture_))
        platform::log::Debug("the recoil editor has no shot picture \"" + shot.text + "\"\n");
    EndSkin();
    if (first) Fill();
    else LayOutColumns();
}

void CDlgPressureGunSet::LayOutColumns() {
    if (!name_) return;
    const auto place = [this](QWidget* w, std::string_view key, int c) {
        w->setGeometry(Moved(skin::ToQRect(skin::ReadLayoutItem(kPositions, key).rect), c, count_));
        w->setVisible(c < count_);
    };
    for (int c = 0; c < kMaxShots; ++c) {
        for (int row = 0; row < kStepRows; ++row)
            place(steps_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)], kStepRowInfo[row].key, c);
        for (std::size_t v = 0; v < 3; ++v) place(values_[v][static_cast<std::size_t>(c)], kValueRowInfo[v].key, c);
    }
}

void CDlgPressureGunSet::SetShotCount(int count) {
    count_ = EditableShotCount(count);
    if (!shots_) return;
    const QString text = QString::number(count_);
    shots_->SetCaption(text);
    shots_->SetToolTip(text, true);
    LayOutColumns();
    update(kColumnsArea);
}

// ---- Painting ------------------------------------------------------------------------

void CDlgPressureGunSet::PaintContents(QPainter& p) const {
    if (!layer_.isNull()) p.drawImage(kBackgroundArea, layer_);
    skin::DrawLayoutImage(kPositions, "11", "skins/", p);
    if (!shotPicture_.isNull()) {
        const QRect first = skin::ToQRect(skin::ReadLayoutItem(kPositions, "12").rect);
        for (int c = 0; c < count_; ++c) p.drawImage(Moved(first, c, count_), shotPicture_);
    }
    p.setPen(Qt::white);
    p.setFont(skin::SkinFont(21));
    skin::DrawLayoutText(kPositions, "30", p, skin::kTextWordBreak);
    p.setFont(skin::SkinFont(18));
    for (const char* key : {"31", "32", "33", "34", "35"}) skin::DrawLayoutText(kPositions, key, p, skin::kTextWordBreak);
    // Only the presets have a picture; other numbers name no entry.
    skin::DrawLayoutImage(kPositions, std::to_string(number_ + 40), "skins/DefaultPic/", p);
}

// ---- Commands ------------------------------------------------------------------------

void CDlgPressureGunSet::Step(StepRow row, int column) {
    const StepRowInfo& info = kStepRowInfo[row];
    CClrEdit* edit = ValueEdit(info.value, column);
    if (!edit) return;
    edit->setText(QString::number(Stepped(info.value, edit->text().toStdString(), info.step)));
    for (int c = 0; c < kMaxShots; ++c) steps_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)]->SetLatched(c == column);
}

void CDlgPressureGunSet::OpenShotMenu() {
    const QPoint at = shots_->mapToGlobal(QPoint(0, shots_->height()));
    controls::CBtnMenu* menu = controls::OpenNamedMenu(this, Handle(), kShotMenu, kShotMenuRowHeight, at, shots_->height());
    for (int n = 1; n <= kMaxShots; ++n) menu->AddItem(QStringLiteral(" %1").arg(n), n - 1, 0, true);
    menu->Create();
}

void CDlgPressureGunSet::OnMenuChoice(int item) {
    CloseOwnMenu();
    if (item < 0 || item >= kMaxShots) return;
    SetShotCount(item + 1);
}

void CDlgPressureGunSet::SaveAndClose() {
    if (Save()) done(kSavedResult);
}

bool CDlgPressureGunSet::Save() {
    if (number_ < 0 || number_ >= kMaxProfilesPerFile) {
        platform::log::Warning("the recoil pattern was not saved: no free recoil number in " + file_);
        return false;
    }
    if (name_) nameText_ = name_->text();
    const std::vector<Shot> shots = Shots();
    // The profile first: the list never names a section that is not
    // written. A failed list entry is tried again at the next save.
    bool ok = WriteRecoilProfile(file_, number_, dialogs::ToStoreText(nameText_), EncodeShots(number_, shots), count_,
                                 repeatType_, 0)
                  .LogIfFailed(file_);
    if (ok && append_) {
        ok = AppendToList(file_, number_).LogIfFailed(file_);
        if (ok) append_ = false;
    }
    if (ok) saved_ = true;
    return ok;
}

void CDlgPressureGunSet::reject() {
    repeat_->stop();
    repeating_ = 0;
    done(kClosedResult);
}

// ---- Messages and keys -------------------------------------------------------------------

platform::LRESULT CDlgPressureGunSet::OnOtherMessage(std::uint32_t msg, controls::WPARAM, controls::LPARAM lParam) {
    if (msg == controls::kButtonPressedMsg) {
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
    repeat_->setInterval(kRepeatMs);
    OnMessage(controls::WM_COMMAND, controls::MakeWParam(0, controls::BN_CLICKED), static_cast<controls::LPARAM>(repeating_));
}

bool CDlgPressureGunSet::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    // A key the edit leaves travels on to the dialog; look at it once, where
    // it starts.
    QWidget* focus = QApplication::focusWidget();
    if (widget != (focus && focus->window() == this ? focus : this)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress) return key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    CorrectFocusedEdit();
    return false;
}

void CDlgPressureGunSet::CorrectFocusedEdit() {
    QWidget* focus = QApplication::focusWidget();
    for (std::size_t v = 0; v < 3; ++v) {
        for (CClrEdit* edit : values_[v]) {
            if (edit != focus) continue;
            if (const std::optional<std::string> corrected = CorrectedText(static_cast<ShotValue>(v), edit->text().toStdString()))
                edit->setText(QString::fromStdString(*corrected));
            return;
        }
    }
}

}  // namespace recoil
