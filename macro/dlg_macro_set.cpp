/*
 * Runs the macro editor dialog: it builds its controls from the skin layout, records key and mouse
 * events into recorder_, and lets the user edit the recorded strokes. Events reach the dialog as
 * hook messages, either from the input hook or, when the hook cannot see this window (ownEvents_),
 * from the dialog's own Qt events, which it posts to itself in the same form. OnOtherMessage
 * passes them to HandleHookEvent, which queues them in order; TakeHookEvent then either appends
 * them or, while re-recording, replaces the selected stroke's key. The flags recording_, reRecord_
 * and recordPushed_ decide which input is taken and which controls are enabled. Delay rows are
 * edited in place through a CRename, whose result comes back as kRenameDoneMsg. Refresh,
 * RebuildList and EnableControls do nothing until Skin has created list_.
 */
#include "macro/dlg_macro_set.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "controls/bitmap_btn.h"
#include "controls/bitmap_btn2.h"
#include "controls/clr_edit.h"
#include "dialogs/dialog_support.h"
#include "dialogs/layout_keys.h"
#include "dialogs/warn_dlg.h"
#include "macro/key_names.h"
#include "macro/list_box_macro.h"
#include "macro/rename.h"
#include "macro/strokes.h"
#include "platform/clock/clock.h"
#include "platform/log/log.h"
#include "platform/hook/key_table.h"
#include "platform/input/pending_input.h"
#include "platform/paths/paths.h"
#include "skin/language.h"
#include "skin/skin.h"
#include "store/macro_files.h"

namespace macro {

using controls::CBitmapBtn;
using controls::CBitmapBtn2;
using controls::CClrEdit;

namespace {

namespace keys = dialogs::layout::macro_edit;
using dialogs::layout::Key;
// The mask picture for the record button; if it fails to load, the button is drawn without a mask.
constexpr const char* kRecordMask = "skins/Btn_Mask4.bmp";
// While recording, the record button flips its latched state at each tick, so one on/off cycle
// takes 1000 ms.
constexpr int kBlinkMs = 500;
// The in-place editor leaves the row's icon visible.
constexpr int kRenameIndent = 40;
// The delay row's text ends in a blank and the two-letter unit.
constexpr int kRenameCut = 3;

// buttons_ holds the three delay-mode buttons and the four repeat-type buttons at consecutive keys
// from these two starts, and every loop indexes them as first + i.
constexpr int kFirstDelayButton = keys::DelayMode(0);
constexpr int kFirstRepeatButton = keys::RepeatType(0);

// An edit that is missing, or whose text is not a number, reads as 0, because QString::toInt
// returns 0 when it fails.
int EditValue(const CClrEdit* edit) { return edit ? edit->text().toInt() : 0; }

// The virtual key of a key the keymap gave no number for (synthetic events).
std::uint32_t VirtualKeyFromQtKey(int key) {
    // Letters and digits keep their order: Qt::Key_C gives 'A' + 2 = 'C', and Qt::Key_7 gives '7'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint32_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::uint32_t>('0' + (key - Qt::Key_0));
    // Function keys count up from 0x70: Qt::Key_F5 gives 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<std::uint32_t>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Backspace: return 0x08;
    // Both Return keys record as the same code.
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Space: return 0x20;
    // A Qt modifier key does not tell left from right, so each modifier gets one fixed code.
    case Qt::Key_Shift: return 0xA0;
    case Qt::Key_Control: return 0xA2;
    case Qt::Key_Alt: return 0xA4;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_End: return 0x23;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    // A result of 0 tells FilterKey that there is no key to record.
    default: return 0;
    }
}

}  // namespace

// Fills in a default for each missing hook, so that later code can call warn, pointer,
// waylandWindow and deliverInput without checking them. When no input hook is passed in, the
// constructor loads one from the program folder, with platform::PostMessage as its way to send
// messages.
CDlgMacroSet::CDlgMacroSet(QWidget* parent, std::string macroFile, std::unique_ptr<InputHook> hook, Hooks hooks)
    : CEntryEditor(parent, std::move(macroFile), keys::kPositions, ProfileKind::Macro), hook_(std::move(hook)),
      hooks_(std::move(hooks)) {
    if (!hook_) hook_ = LoadLibraryHook(platform::ProgramFolder() + kHookLibraryName, &platform::PostMessage);
    if (!hooks_.warn) {
        hooks_.warn = [](QWidget* owner, int kind) {
            dialogs::CWarnDlg box(owner, kind);
            box.exec();
        };
    }
    if (!hooks_.pointer) hooks_.pointer = [] { return QCursor::pos(); };
    if (!hooks_.waylandWindow) hooks_.waylandWindow = [] { return skin::WaylandWindows(); };
    if (!hooks_.deliverInput) hooks_.deliverInput = [] { platform::DeliverPendingInput(); };
    // The hook's sources decide ownEvents_, the mode in which the dialog records its own window's
    // events. This mode applies when there is no source at all, or when the only source is the X
    // display while Wayland windows are present.
    const std::uint32_t sources = hook_->Sources();
    const std::string ownWindow = "the macro editor records the keys and mouse buttons pressed in its own window";
    if (sources == kNoHookSource) {
        ownEvents_ = true;
        platform::log::Warning("no input hook can capture the desktop: " + ownWindow);
    } else if (sources == kHookXDisplay && hooks_.waylandWindow()) {
        // XWayland sees only the input of X windows; typed into this
        // Wayland window, nothing would reach the hook.
        ownEvents_ = true;
        platform::log::Warning(
            "the input hook captures only the X display, which sees nothing typed into this program's Wayland "
            "windows: " + ownWindow);
    } else {
        platform::log::Warning("the macro editor records through the input hook");
    }
    // Ties the hook to this window's handle; TakeDelay attaches it again after the in-place editor
    // has had the focus.
    hook_->Attach(Handle());
    blink_ = new QTimer(this);
    blink_->setInterval(kBlinkMs);
    // Each timer tick flips blinkOn_ and shows it on the record button, as long as the button
    // exists.
    connect(blink_, &QTimer::timeout, this, [this] {
        blinkOn_ = !blinkOn_;
        if (record_) record_->SetLatched(blinkOn_);
    });
    // Keys are looked at before any control of the editor gets them.
    qApp->installEventFilter(this);
}

// Removes the application-wide filter first, so that no later event reaches eventFilter on a
// dialog that is being destroyed. It then drops the in-place editor and stops recording before the
// hook is detached.
CDlgMacroSet::~CDlgMacroSet() {
    qApp->removeEventFilter(this);
    CloseRename();
    recording_ = false;
    hook_->Detach();
}

// The entry number is not used: a fresh entry is an empty recording with repeat type 0 and count
// 0.
void CDlgMacroSet::ResetEntry(int) {
    recorder_.Clear();
    repeatType_ = 0;
    repeatCount_ = 0;
}

void CDlgMacroSet::LoadEntry(const MacroProfile& profile) {
    recorder_.body = profile.body;
    // The length is worked out from the body itself, so it always matches the stored events.
    recorder_.length = MacroEventCount(profile.body);
    // Stored values outside the range are forced in: a repeat type of 7 becomes 3, and a negative
    // count becomes 0.
    repeatType_ = std::clamp(profile.repeatType, 0, 3);
    repeatCount_ = std::clamp(profile.repeatCount, 0, kMaxRepeatCount);
}

void CDlgMacroSet::ShowEntry() {
    // Before the dialog is skinned there are no controls to fill; Skin calls Refresh itself.
    if (Skinned()) Refresh();
}

CBitmapBtn* CDlgMacroSet::Button(int key) const {
    // Any key outside buttons_ gives nullptr rather than reading past the array.
    return key >= 0 && key < static_cast<int>(std::size(buttons_)) ? buttons_[key] : nullptr;
}

// ---- Skin ----------------------------------------------------------------------------

void CDlgMacroSet::Command(void (CDlgMacroSet::*action)()) {
    // Every command first closes the in-place editor (the dialog already
    // closed its menu).
    CloseRename();
    (this->*action)();
}

// Can run again on a later re-skin; first is true only on the call that creates list_, and the
// setup that must happen only once depends on it.
void CDlgMacroSet::Skin() {
    const bool first = list_ == nullptr;
    BeginSkin(keys::kScreen, keys::kScreen);
    struct Placed {
        int key;
        void (CDlgMacroSet::*action)();
        bool captioned;
    };
    // Close and Cancel both reject; captioned marks the buttons whose layout text is shown on
    // them.
    const Placed placed[] = {
        {keys::kClose, &CDlgMacroSet::reject, false},
        {keys::kCancel, &CDlgMacroSet::reject, true},
        {keys::kSave, &CDlgMacroSet::SaveAndClose, true},
        {keys::kModify, &CDlgMacroSet::Modify, true},
        {keys::kDelete, &CDlgMacroSet::DeleteSelected, true},
        {keys::kMoveUp, &CDlgMacroSet::MoveUp, true},
        {keys::kMoveDown, &CDlgMacroSet::MoveDown, true},
    };
    for (const Placed& p : placed) {
        // Placing the record button in the loop just before Modify keeps the creation order the
        // same as the order of the controls on screen.
        if (p.key == keys::kModify) {
            // The record button comes between the close buttons and the
            // editing buttons.
            const skin::LayoutItem item =
                skin::PlaceControl(this, record_, keys::kPositions, Key(keys::kRecord), [](QWidget* w) { return new CBitmapBtn2(w); });
            const skin::ScreenPictures& pictures = WindowSkin().Pictures();
            record_->SetStateImages(pictures.main, pictures.over, pictures.down, pictures.disabled,
                                    skin::ToQRect(item.rect));
            // The mask is optional; if it fails to load, the button keeps its plain state images.
            QImage mask;
            if (skin::LoadPicture(skin::ProgramPath(kRecordMask), mask)) record_->SetMaskPicture(mask);
            // Kept so that PointerOverRecord can leave clicks on this button out of the recording.
            recordRect_ = skin::ToQRect(item.rect);
            OnClick(record_->Handle(), [this] { Command(&CDlgMacroSet::ClickRecord); });
        }
        // The action is copied out, because the lambda outlives p, which refers into the local
        // placed array.
        const auto action = p.action;
        PlaceButton(buttons_[p.key], p.key, [this, action] { Command(action); }, p.captioned);
    }
    // The three delay-mode buttons; each one shows its layout text as a tooltip.
    for (int i = 0; i < 3; ++i) {
        const skin::LayoutItem item = PlaceButton(
            buttons_[kFirstDelayButton + i], kFirstDelayButton + i,
            [this, i] {
                CloseRename();
                SetDelayMode(static_cast<DelayMode>(i));
            },
            false);
        buttons_[kFirstDelayButton + i]->SetToolTip(QString::fromStdString(item.text), true);
    }
    // The four repeat-type buttons; clicking the type already in force does nothing, so its typed
    // count stays.
    for (int i = 0; i < 4; ++i) {
        const skin::LayoutItem item = PlaceButton(
            buttons_[kFirstRepeatButton + i], kFirstRepeatButton + i,
            [this, i] {
                CloseRename();
                // The type in force keeps the count typed for it.
                if (i != repeatType_) SetRepeatType(i);
            },
            false);
        buttons_[kFirstRepeatButton + i]->SetToolTip(QString::fromStdString(item.text), true);
    }
    PlaceEdit(name_, Key(keys::kNameEdit), kEditId, kEditFontHeight);
    // The delay and count edits accept only digits, whenever PlaceEdit reports true.
    if (PlaceEdit(fixedDelay_, Key(keys::kFixedDelayEdit), kDelayEditId, kEditFontHeight)) AcceptDigitsOnly(fixedDelay_);
    if (PlaceEdit(count_, Key(keys::kCountEdit), kEditId, kEditFontHeight)) AcceptDigitsOnly(count_);
    skin::PlaceControl(this, list_, keys::kPositions, Key(keys::kEvents), [](QWidget* w) { return new CListBoxMacro(w); });
    // The events entry's text and the delay-row unit are passed to MacroEventText for every row,
    // so they are read again on each skin.
    delayPrefix_ = skin::ParseLayoutItem(skin::LayoutValue(keys::kPositions, Key(keys::kEvents))).text;
    delayUnit_ = skin::ParseLayoutItem(skin::LayoutValue(keys::kPositions, Key(keys::kDelayRowUnit))).text;
    EndSkin();
    // The defaults and the textChanged connection are set up only once: a re-skin keeps typed
    // values and does not connect UpdateSaveButton twice.
    if (first) {
        list_->SetIconSize(QSize(16, 16));
        fixedDelay_->setText(QString::number(kDefaultFixedDelayMs));
        count_->setText(QStringLiteral("1"));
        connect(name_, &QLineEdit::textChanged, this, [this] { UpdateSaveButton(); });
    }
    Refresh();
    setWindowTitle(QString::fromLatin1(kTitle));
}

// ---- Painting ------------------------------------------------------------------------

void CDlgMacroSet::PaintContents(QPainter& p) const {
    // A new entry shows the text of kNewTitle in the title's rectangle instead of the title
    // entry's own text.
    PaintBackgroundLayer(p);
    p.setPen(Qt::white);
    const unsigned heading = skin::kTextWordBreak | skin::kTextEditControl | skin::kTextEndEllipsis;
    p.setFont(skin::SkinFont(21));
    if (IsNew())
        skin::DrawLayoutText(keys::kPositions, Key(keys::kTitle), p, heading,
                             QString::fromStdString(skin::LayoutValue(keys::kPositions, Key(keys::kNewTitle))));
    else
        skin::DrawLayoutText(keys::kPositions, Key(keys::kTitle), p, heading);
    p.setFont(skin::SkinFont(18));
    // The instructions run over several lines: they start at the top of
    // their rectangles (centring them on one line would cut their ends).
    for (int key : {keys::kStep1, keys::kStep2, keys::kStep3, keys::kStep4}) {
        // The box form keeps the whole text, while the item form is cut to the record's text
        // limit, and the instructions can be longer than that limit.
        const skin::LayoutBox box = skin::ReadLayoutBox(keys::kPositions, Key(key));
        skin::DrawFormattedText(p, skin::ToQRect(box.rect), QString::fromStdString(box.text), skin::kTextWordBreak);
    }
    for (int key : {keys::kNameLabel, keys::kDelayLabel, keys::kPlaybackLabel})
        skin::DrawLayoutText(keys::kPositions, Key(key), p, skin::kTextWordBreak);
    // The units belong to their edits and show with them.
    if (recorder_.delayMode == DelayMode::Fixed) skin::DrawLayoutText(keys::kPositions, Key(keys::kDelayUnit), p, skin::kTextWordBreak);
    if (repeatType_ == 1) skin::DrawLayoutText(keys::kPositions, Key(keys::kTimesUnit), p, skin::kTextWordBreak);
    skin::DrawLayoutText(keys::kPositions, Key(keys::kEditHeading), p, heading);
}

// ---- Model to controls -----------------------------------------------------------------

QString CDlgMacroSet::EntryText(int index) const {
    // index must lie below recorder_.length; this method does not check it.
    return QString::fromStdString(
        MacroEventText(recorder_.body.events[static_cast<std::size_t>(index)], delayPrefix_, delayUnit_));
}

// Keeps the selection clamped to the new length: row 5 becomes row 2 when 3 events remain. An
// empty macro gets a single blank placeholder row, and min(selected, -1) leaves nothing selected.
void CDlgMacroSet::RebuildList() {
    if (!list_) return;
    const int selected = list_->Selected();
    list_->Clear();
    for (int i = 0; i < recorder_.length; ++i)
        list_->Add(EntryText(i), RowKindOf(recorder_.body.events[static_cast<std::size_t>(i)]));
    if (recorder_.length == 0) list_->Add(QString(), RowKind::None);
    list_->SetSelected(std::min(selected, recorder_.length - 1));
}

void CDlgMacroSet::Refresh() {
    if (!list_) return;
    // name_ is always filled from nameText_, so typed text must be saved there first, as TakeDelay
    // does.
    name_->setText(nameText_);
    fixedDelay_->setVisible(recorder_.delayMode == DelayMode::Fixed);
    RebuildList();
    for (int i = 0; i < 3; ++i)
        buttons_[kFirstDelayButton + i]->SetLatched(static_cast<int>(recorder_.delayMode) == i);
    // Calling it with the current type leaves chosen false, so the stored count shows unchanged.
    SetRepeatType(repeatType_);
    EnableControls();
}

// While recording, only the record button stays usable: the other buttons, the edits and the list
// are disabled, and UpdateSaveButton also turns off Save.
void CDlgMacroSet::EnableControls() {
    if (!list_) return;
    const bool idle = !recording_;
    list_->setEnabled(idle && recorder_.length > 0);
    for (int key : {keys::kClose, keys::kCancel, keys::kModify, keys::kDelete, keys::kMoveUp, keys::kMoveDown,
                    keys::kRecordedDelays, keys::kFixedDelay, keys::kNoDelays, keys::kPlayOnce, keys::kRepeatCount,
                    keys::kRepeatWhileHeld, keys::kRepeatUntilPressed})
        buttons_[key]->setEnabled(idle);
    name_->setEnabled(idle);
    count_->setEnabled(idle);
    fixedDelay_->setEnabled(idle && recorder_.delayMode == DelayMode::Fixed);
    UpdateSaveButton();
}

void CDlgMacroSet::UpdateSaveButton() {
    if (!list_) return;
    // Save needs at least two rows and a name. A one-event macro cannot be saved, and neither can
    // the empty list with its one placeholder row.
    buttons_[keys::kSave]->setEnabled(!recording_ && list_->Count() >= 2 && !name_->text().isEmpty());
}

// ---- Recording -------------------------------------------------------------------------

void CDlgMacroSet::StartRecordButton() {
    // The button starts latched, and the timer then flips it every kBlinkMs.
    recordPushed_ = true;
    blinkOn_ = true;
    record_->SetLatched(true);
    blink_->start();
}

// The timer stops before the button is unlatched, so a late tick cannot leave it lit.
void CDlgMacroSet::StopRecordButton() {
    recordPushed_ = false;
    blink_->stop();
    blinkOn_ = false;
    record_->SetLatched(false);
}

// Toggles on recordPushed_, the button's state, so that a click ends a re-record started by Modify
// as well.
void CDlgMacroSet::ClickRecord() {
    if (!recordPushed_) {
        StartRecordButton();
        SetRecording(true);
    } else {
        StopRecordButton();
        SetRecording(false);
    }
}

void CDlgMacroSet::SetRecording(bool on) {
    // Read before recording_ is overwritten; a re-record counts as not recording, so stopping one
    // releases nothing.
    const bool wasRecording = recording_ && !reRecord_;
    recording_ = on;
    if (on) {
        // A new recording replaces the whole macro; re-recording only
        // changes the selected stroke's key.
        if (!reRecord_) {
            // Clears the events and shows a single blank row, which ShowAppended removes when the
            // first event arrives.
            recorder_.Clear();
            list_->Clear();
            list_->setFocus();
            list_->Add(QString(), RowKind::None);
        }
    } else {
        // What is still held when the recording stops is released in the
        // macro: the mouse must not play it back held down.
        if (wasRecording) {
            // ReleaseHeld appends releases for whatever is still held, and ShowAppended lists them
            // from the first new row.
            const int before = recorder_.length;
            ShowAppended(before, recorder_.ReleaseHeld(platform::GetTickCount(), EditValue(fixedDelay_)));
        }
        // Every stop ends re-record mode, so the next recording replaces the whole macro again.
        reRecord_ = false;
    }
    // Recording the window's own events, the hook stays off: it would add
    // what it sees elsewhere to them.
    hook_->Enable(on && !ownEvents_);
    // Updating the controls last lets them see the new recording_ value.
    EnableControls();
}

// Maps the global pointer position into dialog coordinates and tests it against the record
// button's rectangle.
bool CDlgMacroSet::PointerOverRecord() const { return recordRect_.contains(mapFromGlobal(hooks_.pointer())); }

// Events are taken in arrival order. deliverInput can dispatch further hook messages that re-enter
// this method; those are only queued, and the outer loop takes them after the current event.
void CDlgMacroSet::HandleHookEvent(std::uint32_t message, std::int32_t flags) {
    hookEvents_.emplace_back(message, flags);
    if (takingHookEvents_) return;  // the loop below takes it in its turn
    takingHookEvents_ = true;
    while (!hookEvents_.empty()) {
        // The event is copied and removed from the queue before TakeHookEvent runs, so re-entrant
        // calls never see it again.
        const auto [m, f] = hookEvents_.front();
        if (recording_ && !ownEvents_ && IsMouseMessage(m)) {
            // The hook's thread can run ahead of the window's own input (when
            // the window is busy for a moment): the click that stops the
            // recording may still be on its way to the record button, while
            // the pointer has moved on. The window's input comes first, so
            // that a click on the record button has stopped the recording
            // before the hook's report of it is judged.
            hooks_.deliverInput();
        }
        hookEvents_.pop_front();
        TakeHookEvent(m, f);
    }
    takingHookEvents_ = false;
}

// The order of the checks matters. A left-down on the record button is dropped before anything
// else. While re-recording, the event goes to the selected stroke; otherwise a full recorder stops
// the recording before the pointer test, and only then is the event appended.
void CDlgMacroSet::TakeHookEvent(std::uint32_t message, std::int32_t flags) {
    if (!recording_) return;
    const bool mouse = IsMouseMessage(message);
    const bool overRecord = mouse && PointerOverRecord();
    // The click that stops the recording is no part of it.
    if (message == kLeftDown && overRecord) return;
    if (!recorder_.Accepts(message, flags)) return;
    if (reRecord_) {
        const int selected = list_->Selected();
        // A re-record ignores events over the record button, a selection outside the events and
        // delay rows, which have no key.
        if (overRecord || selected < 0 || selected >= recorder_.length || list_->Kind(selected) == RowKind::Delay)
            return;
        const std::uint8_t code = DecodeHookEvent(message, flags).code;
        // Both the press row and the release row of the stroke change, so both rows are redrawn
        // and the selection is put back.
        if (ReplaceStrokeKey(recorder_.body, recorder_.length, selected, code)) {
            const Stroke stroke = FindStroke(recorder_.body, selected);
            for (int row : {stroke.first, stroke.Release()})
                list_->SetRow(row, EntryText(row), RowKindOf(recorder_.body.events[static_cast<std::size_t>(row)]));
            list_->SetSelected(selected);
        }
        return;
    }
    // The event that would not fit is not recorded; recording stops and the full warning is shown.
    if (recorder_.Full(message, flags)) {
        StopRecordButton();
        SetRecording(false);
        hooks_.warn(this, static_cast<int>(kRecordFullWarning));
        return;
    }
    // Other mouse events over the record button, such as the left-up of the stopping click, are
    // dropped too.
    if (overRecord) return;
    const int before = recorder_.length;
    // Append returns the first new row, or nothing when it added no event.
    ShowAppended(before, recorder_.Append(message, flags, platform::GetTickCount(), EditValue(fixedDelay_)));
}

// Nothing happens when no rows were added. When the list held no events it held only the
// placeholder, which goes first; the last row is then selected.
void CDlgMacroSet::ShowAppended(int before, std::optional<int> first) {
    if (!first) return;
    if (before == 0) list_->Clear();  // the placeholder
    for (int i = *first; i < recorder_.length; ++i)
        list_->Add(EntryText(i), RowKindOf(recorder_.body.events[static_cast<std::size_t>(i)]));
    list_->SetSelected(list_->Count() - 1);
}

// ---- Commands --------------------------------------------------------------------------

void CDlgMacroSet::Modify() {
    // A delay row opens the in-place value editor. Any other row starts a re-record of its
    // stroke's key, with the record button blinking as usual.
    const int selected = list_->Selected();
    if (selected < 0 || selected >= recorder_.length) return;
    if (list_->Kind(selected) == RowKind::Delay) {
        OpenRename(selected);
        return;
    }
    StartRecordButton();
    reRecord_ = true;
    SetRecording(true);
}

void CDlgMacroSet::DeleteSelected() {
    const int selected = list_->Selected();
    if (selected < 0 || selected >= recorder_.length) return;
    // The stroke's first row is read before deleting, because the selection then moves to whatever
    // now sits there.
    const int first = FindStroke(recorder_.body, selected).first;
    // A return of 0 means that nothing was removed, and the list is left as it is.
    if (DeleteStroke(recorder_.body, recorder_.length, selected) == 0) return;
    // Clearing the selection first stops RebuildList from clamping the old row into the new list.
    list_->SetSelected(-1);
    RebuildList();
    // Deleting rows 6 and 7 from a 8-row list selects min(6, 5) = 5; an emptied list selects
    // nothing.
    list_->SetSelected(recorder_.length == 0 ? -1 : std::min(first, recorder_.length - 1));
    EnableControls();
}

void CDlgMacroSet::MoveUp() {
    const int selected = list_->Selected();
    // Only rows past the first four can move up.
    if (selected > 3) {
        if (const std::optional<int> moved = MoveStrokeUp(recorder_.body, recorder_.length, selected)) {
            RebuildList();
            list_->SetSelected(*moved);
        }
    }
    EnableControls();
}

void CDlgMacroSet::MoveDown() {
    const int selected = list_->Selected();
    const bool trailingDelay =
        recorder_.length > 0 &&
        recorder_.body.events[static_cast<std::size_t>(recorder_.length - 1)].code == kMacroCodeDelay;
    // The last three rows, and a trailing delay, never move down. With 10 rows ending in a delay,
    // only rows 0 to 5 can move.
    if (selected >= 0 && selected < recorder_.length - 3 - (trailingDelay ? 1 : 0)) {
        if (const std::optional<int> moved = MoveStrokeDown(recorder_.body, recorder_.length, selected)) {
            RebuildList();
            list_->SetSelected(*moved);
        }
    }
    EnableControls();
}

// The fixed-delay edit is shown only in Fixed mode, and can be edited only while not recording.
void CDlgMacroSet::SetDelayMode(DelayMode mode) {
    recorder_.delayMode = mode;
    for (int i = 0; i < 3; ++i) buttons_[kFirstDelayButton + i]->SetLatched(static_cast<int>(mode) == i);
    fixedDelay_->setVisible(mode == DelayMode::Fixed);
    fixedDelay_->setEnabled(!recording_ && mode == DelayMode::Fixed);
    // A repaint is requested because PaintContents draws the delay unit only in Fixed mode.
    update();
}

void CDlgMacroSet::SetRepeatType(int type) {
    // chosen is true only when the type actually changes.
    const bool chosen = std::clamp(type, 0, 3) != repeatType_;
    repeatType_ = std::clamp(type, 0, 3);
    for (int i = 0; i < 4; ++i) buttons_[kFirstRepeatButton + i]->SetLatched(repeatType_ == i);
    if (repeatType_ == 1) {
        // A stored count shows as it is, 0 too, until the user changes it;
        // choosing "a number of times" anew offers one repetition.
        count_->setText(QString::number(chosen ? std::max(repeatCount_, 1) : repeatCount_));
    } else {
        // Every other type keeps no count.
        repeatCount_ = 0;
    }
    count_->setVisible(repeatType_ == 1);
    update();
}

// Stopping first appends the releases of held keys, so the saved macro holds them.
void CDlgMacroSet::BeforeSave() {
    if (recording_) {
        StopRecordButton();
        SetRecording(false);
    }
}

platform::ini::WriteOutcome CDlgMacroSet::WriteEntry(std::u16string_view name) {
    // The count comes from the edit only for repeat type 1, clamped to 0..kMaxRepeatCount; every
    // other type saves 0.
    const int count = repeatType_ == 1 ? std::clamp(EditValue(count_), 0, kMaxRepeatCount) : 0;
    // Keeps the dialog's count the same as the one written.
    repeatCount_ = count;
    return WriteMacroProfile(File(), ProfileNumber(), name, recorder_.body, repeatType_, count);
}

// ---- In-place delay editing --------------------------------------------------------------

void CDlgMacroSet::OpenRename(int row) {
    // Only one in-place editor exists at a time, so the previous one is discarded first.
    CloseRename();
    renameRow_ = row;
    const QString text = list_->Text(row);
    const QRect r = list_->RowRect(row);
    const QPoint at = list_->viewport()->mapTo(this, r.topLeft());
    // Cuts the unit and its blank from the row's text, so a 10-character text gives 7. The max
    // keeps texts shorter than 3 characters from giving a negative length.
    rename_ = new CRename(this, CRename::kDelayValue, text.left(std::max<qsizetype>(0, text.size() - kRenameCut)),
                          CRename::kDelayLength);
    rename_->SetOwnerWindow(Handle());
    // Placed over the row, right of its icon; the width stays at 0 or more on rows narrower than
    // the indent.
    rename_->setGeometry(at.x() + kRenameIndent, at.y(), std::max(0, r.width() - kRenameIndent), r.height());
    rename_->show();
    rename_->raise();
    rename_->setFocus();
}

// rename_ is cleared before anything else, so a re-entrant call finds nothing to close.
// deleteLater leaves the editor alive while its own events are still being handled.
void CDlgMacroSet::CloseRename() {
    if (!rename_) return;
    CRename* box = rename_;
    rename_ = nullptr;
    // Closing discards what was typed: the edit must not commit as it
    // loses the focus.
    if (box->Edit()) box->Edit()->removeEventFilter(box);
    box->hide();
    box->deleteLater();
}

void CDlgMacroSet::TakeDelay(controls::WPARAM from) {
    // Ignores a result from any editor other than the current one, such as one already closed.
    if (!rename_ || rename_->Handle() != static_cast<controls::HWND>(from)) return;
    // The typed value is forced into range: 0 becomes 1, and anything above kMaxDelayMs becomes
    // kMaxDelayMs.
    const int value = std::clamp(rename_->Value(), 1, kMaxDelayMs);
    CloseRename();
    // The value belongs to the row it was typed over: the click that ends
    // the edit may already have selected another row.
    const int row = renameRow_;
    const int selected = list_->Selected();
    // The value is stored only if the row still exists and is still a delay.
    if (row >= 0 && row < recorder_.length &&
        recorder_.body.events[static_cast<std::size_t>(row)].code == kMacroCodeDelay) {
        recorder_.body.events[static_cast<std::size_t>(row)].value = static_cast<std::uint16_t>(value);
    }
    // What was typed meanwhile stays.
    nameText_ = name_->text();
    // Keeps a count typed while editing, since Refresh sets the count edit from repeatCount_.
    if (repeatType_ == 1) repeatCount_ = std::clamp(EditValue(count_), 0, kMaxRepeatCount);
    Refresh();
    // Puts back the row that was selected when the edit ended, rather than the row that was
    // edited.
    list_->SetSelected(selected);
    // The hook is attached to the window handle again once the in-place editor is gone.
    hook_->Attach(Handle());
}

// ---- Messages and input --------------------------------------------------------------------

platform::LRESULT CDlgMacroSet::OnOtherMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) {
    // Both hook message numbers carry the event's message in wParam and its flags in lParam.
    if (msg == kHookEventMessage || msg == kHookEventMessage2) {
        HandleHookEvent(static_cast<std::uint32_t>(wParam), static_cast<std::int32_t>(lParam));
        return 0;
    }
    // The in-place editor's handle arrives in wParam, and TakeDelay checks it.
    if (msg == kRenameDoneMsg) {
        TakeDelay(wParam);
        return 0;
    }
    return 0;
}

void CDlgMacroSet::mousePressEvent(QMouseEvent* e) {
    // A click anywhere on the dialog discards an open in-place edit.
    CloseRename();
    CSkinnedDialog::mousePressEvent(e);
}

// Installed on the whole application, it only looks at key and mouse-button events for widgets
// inside this dialog; all other events pass through untouched.
bool CDlgMacroSet::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick;
    if (!key && !mouse) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    if (key) return FilterKey(watched, static_cast<QKeyEvent*>(event));
    // Mouse events are never swallowed, so the record button still gets the click that stops a
    // recording.
    FilterMouse(watched, static_cast<QMouseEvent*>(event));
    return false;
}

bool CDlgMacroSet::FilterKey(QObject* watched, QKeyEvent* e) {
    const bool press = e->type() == QEvent::KeyPress;
    // In own-events mode each key press and release, except auto-repeats, becomes a hook message
    // posted to this window, so it joins the same queue as hook events.
    if (recording_ && ownEvents_ && !e->isAutoRepeat()) {
        // The keymap numbers of X11 and Wayland are the kernel's key codes
        // plus 8; synthetic events carry none and are known by their key.
        constexpr quint32 kKeymapOffset = 8;
        const quint32 keymap = e->nativeScanCode();
        std::optional<platform::hook::HookEvent> typed;
        // Keymap code 38 becomes kernel key 30. Codes below 8 carry no key number and go straight
        // to the Qt key fallback.
        if (keymap >= kKeymapOffset) typed = platform::hook::KeyTransition(keymap - kKeymapOffset, !press);
        if (!typed) {
            if (const std::uint32_t vk = VirtualKeyFromQtKey(e->key()))
                typed = platform::hook::HookEvent{false, vk, press ? 0 : platform::hook::kReleaseFlag};
        }
        // Posted rather than handled here, so the event arrives through OnOtherMessage in order
        // with the events before it.
        if (typed) platform::PostMessage(Handle(), kHookEventMessage, typed->wParam, typed->lParam);
    }
    if (recording_ && ownEvents_) return true;  // typed keys are the recording, not input
    if (press) {
        // Escape and Enter never close the editor; the in-place editor
        // takes them for itself.
        const bool inPlace = rename_ && watched == rename_->Edit();
        const int k = e->key();
        // In the in-place editor, Escape and Enter are passed on, so that editor can handle them.
        return !inPlace && (k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter);
    }
    // Key releases are swallowed while recording. Otherwise, after each release, an edit pushed
    // past its maximum is set back to that maximum.
    if (recording_) return true;
    ClampEdits();
    return false;
}

void CDlgMacroSet::ClampEdits() {
    // Only the edit that has the focus is clamped, because that is the one being typed into.
    QWidget* focus = QApplication::focusWidget();
    if (focus == fixedDelay_ && EditValue(fixedDelay_) > kMaxDelayMs) fixedDelay_->setText(QString::number(kMaxDelayMs));
    if (focus == count_ && EditValue(count_) > kMaxRepeatCount) count_->setText(QString::number(kMaxRepeatCount));
}

// Turns the dialog's own mouse-button presses into hook messages while it records its own events.
// A double-click counts as a press.
void CDlgMacroSet::FilterMouse(QObject*, QMouseEvent* e) {
    if (!recording_ || !ownEvents_) return;
    const bool down = e->type() != QEvent::MouseButtonRelease;
    std::uint32_t message = 0;
    std::int32_t flags = 0;
    switch (e->button()) {
    case Qt::LeftButton: message = down ? kLeftDown : kLeftUp; break;
    case Qt::RightButton: message = down ? kRightDown : kRightUp; break;
    case Qt::MiddleButton: message = down ? kMiddleDown : kMiddleUp; break;
    // The back and forward buttons share the extra-button messages and are told apart by flags 1
    // and 2.
    case Qt::BackButton:
        message = down ? kExtraDown : kExtraUp;
        flags = 1;
        break;
    case Qt::ForwardButton:
        message = down ? kExtraDown : kExtraUp;
        flags = 2;
        break;
    // Any other button is not recorded.
    default: return;
    }
    platform::PostMessage(Handle(), kHookEventMessage, message, flags);
}

}  // namespace macro
