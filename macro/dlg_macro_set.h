#pragma once
// The macro editor: records a new macro or edits a stored one. While
// recording, every key and mouse-button press and release reported by the
// input hook becomes an entry, with the delays of the chosen delay mode
// between them; strokes can then be given another key, deleted, moved and
// their delays edited in place. It saves the macro's name, body and repeat
// type and count to the macro settings file.
//
// It opens, shows the window's background and saves as every entry editor
// does (dialogs::CEntryEditor); the hook comes with it:
//
//     macro::CDlgMacroSet editor(window, macroFile, nullptr);   // hook of the program folder
//
// Without a hook that can capture the desktop, or with one that cannot see
// the editor's own input (a Wayland window, and a hook that reads only the X
// display, which under Wayland is XWayland's), the editor records the keys
// and mouse buttons pressed in its own window instead, and says so on the
// log.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "dialogs/entry_editor.h"
#include "dialogs/layout_keys.h"
#include "macro/input_hook.h"
#include "macro/recorder.h"

class QTimer;

namespace controls {
class CBitmapBtn;
class CBitmapBtn2;
class CClrEdit;
}  // namespace controls

namespace macro {

class CListBoxMacro;
class CRename;

inline constexpr std::uint32_t kRecordFullWarning = 14;

class CDlgMacroSet : public dialogs::CEntryEditor {
    Q_OBJECT
public:
    // The repeat count a macro may ask for.
    static constexpr int kMaxRepeatCount = 15;

    // What the editor asks of the world besides its files and its hook;
    // tests record these instead.
    struct Hooks {
        // Shows the warning box of `kind` (default: the program's warning
        // dialog).
        std::function<void(QWidget* parent, int kind)> warn;
        // Where the pointer is, in screen coordinates (default: the
        // cursor's position).
        std::function<QPoint()> pointer;
        // Whether the editor's window is a Wayland surface (default: asks
        // the window system).
        std::function<bool()> waylandWindow;
        // Delivers the input the window system has already sent (default:
        // platform::DeliverPendingInput).
        std::function<void()> deliverInput;
    };

    // `hook` null: the hook library of the program folder.
    CDlgMacroSet(QWidget* parent, std::string macroFile, std::unique_ptr<InputHook> hook, Hooks hooks = {});
    ~CDlgMacroSet() override;

    void Skin() override;

    // ---- State, for the opener and the tests ----
    const MacroBody& Body() const { return recorder_.body; }
    int Length() const { return recorder_.length; }
    bool Recording() const { return recording_; }
    bool ReRecording() const { return reRecord_; }
    DelayMode Delays() const { return recorder_.delayMode; }
    int RepeatType() const { return repeatType_; }
    // True when the editor records its own key and mouse events.
    bool UsesOwnEvents() const { return ownEvents_; }
    QRect RecordRect() const { return recordRect_; }

    CListBoxMacro* List() const { return list_; }
    controls::CBitmapBtn2* RecordButton() const { return record_; }
    // Buttons by their layout key (dialogs::layout::macro_edit): close,
    // cancel, save, the editing buttons, the delay modes and repeat types.
    controls::CBitmapBtn* Button(int key) const;
    controls::CClrEdit* FixedDelayEdit() const { return fixedDelay_; }
    controls::CClrEdit* CountEdit() const { return count_; }
    CRename* InPlaceEditor() const { return rename_; }

protected:
    void ResetEntry(int position) override;
    void LoadEntry(const MacroProfile& profile) override;
    void ShowEntry() override;
    void BeforeSave() override;
    platform::ini::WriteOutcome WriteEntry(std::u16string_view name) override;

    void PaintContents(QPainter& painter) const override;
    platform::LRESULT OnOtherMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void Refresh();
    void RebuildList();
    QString EntryText(int index) const;
    void Command(void (CDlgMacroSet::*action)());

    void ClickRecord();
    void StartRecordButton();
    void StopRecordButton();
    void SetRecording(bool on);
    void EnableControls();
    void UpdateSaveButton();
    void HandleHookEvent(std::uint32_t message, std::int32_t flags);
    // Adds the list rows of the entries the recorder appended from `first`
    // on (the body held `before` entries) and selects the last.
    void ShowAppended(int before, std::optional<int> first);
    void TakeHookEvent(std::uint32_t message, std::int32_t flags);
    bool PointerOverRecord() const;

    void Modify();
    void DeleteSelected();
    void MoveUp();
    void MoveDown();
    void SetDelayMode(DelayMode mode);
    void SetRepeatType(int type);

    void OpenRename(int row);
    void CloseRename();
    void TakeDelay(controls::WPARAM from);

    bool FilterKey(QObject* watched, QKeyEvent* event);
    void FilterMouse(QObject* watched, QMouseEvent* event);
    void ClampEdits();

    std::unique_ptr<InputHook> hook_;
    Hooks hooks_;
    bool ownEvents_ = false;

    int repeatType_ = 0;
    int repeatCount_ = 0;
    int renameRow_ = -1;  // the row the in-place editor was opened over
    MacroRecorder recorder_;
    // Hook events waiting to be taken in order, and whether they are being
    // taken (taking one may deliver others).
    std::deque<std::pair<std::uint32_t, std::int32_t>> hookEvents_;
    bool takingHookEvents_ = false;
    bool recording_ = false;
    bool reRecord_ = false;
    bool recordPushed_ = false;
    bool blinkOn_ = false;
    std::string delayPrefix_;
    std::string delayUnit_;
    QRect recordRect_;

    QTimer* blink_ = nullptr;
    CListBoxMacro* list_ = nullptr;
    CRename* rename_ = nullptr;
    controls::CBitmapBtn2* record_ = nullptr;
    controls::CBitmapBtn* buttons_[dialogs::layout::macro_edit::kRepeatUntilPressed + 1] = {};
    controls::CClrEdit* fixedDelay_ = nullptr;
    controls::CClrEdit* count_ = nullptr;
};

}  // namespace macro
