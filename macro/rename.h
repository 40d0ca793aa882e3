#pragma once
// The in-place delay editor of the macro editor: a frameless box laid over
// one delay row holding an edit with the row's value, all of it selected.
// Enter or leaving the edit takes the leading number of what was typed (0
// when it starts with no digit) and posts 17413 (WM_USER+16389) to the
// owner window with wParam = the box's window id; the owner then reads
// Value() and closes the box. Escape only drops the edit: the empty box
// stays until its owner closes it.
#include <QString>
#include <QWidget>

#include "controls/control_support.h"

class QLineEdit;

namespace macro {

inline constexpr std::uint32_t kRenameDoneMsg = msg::WM_USER + 16389;  // 17413

// The leading decimal number of a text; 0 when it starts with no digit.
int LeadingNumber(const QString& text);

class CRename : public QWidget {
    Q_OBJECT
public:
    // The one mode the editor uses: a numeric delay value.
    static constexpr int kDelayValue = 1;
    static constexpr int kDelayLength = 5;

    CRename(QWidget* parent, int mode, const QString& text, int lengthLimit);

    controls::HWND Handle() const { return hwnd_; }
    void SetOwnerWindow(controls::HWND owner) { owner_ = owner; }
    // The edit while it exists (null after Enter, leaving it or Escape).
    QLineEdit* Edit() const { return edit_; }
    bool ValueReady() const { return ready_; }
    int Value() const { return value_; }
    int Mode() const { return mode_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Commit();
    void DropEdit();

    controls::HWND hwnd_ = 0;
    controls::HWND owner_ = 0;
    QLineEdit* edit_ = nullptr;
    int mode_ = kDelayValue;
    int value_ = 0;
    bool ready_ = false;
};

}  // namespace macro
