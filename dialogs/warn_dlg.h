#pragma once
// The program's skinned message box: a title, one numbered warning or
// confirmation text from [WARN_TEXT] of the current layout file, a confirm
// button and, for kind 19, a cancel button. exec() returns 1 when the user
// confirmed and 2 when they cancelled or closed the box.
//
// The window is titled "Talvex_Warning" and registered under that title, so
// the main window can close it with WM_CLOSE.
#include "dialogs/skinned_dialog.h"

namespace dialogs {

class CWarnDlg : public CSkinnedDialog {
    Q_OBJECT
public:
    static constexpr int kConfirmed = 1;
    static constexpr int kCancelled = 2;
    // The kind that asks for a confirmation with two buttons.
    static constexpr int kConfirmationKind = 19;
    static constexpr const char* kTitle = "Talvex_Warning";

    explicit CWarnDlg(QWidget* parent = nullptr, int kind = 11);

    void SetKind(int kind) { kind_ = kind; }
    // What replaces "%s" in the kind's text (a file's path, for example).
    void SetDetail(const QString& detail) { detail_ = detail; }
    int Kind() const { return kind_; }

    // Runs the skinning procedure (done on first show; again after a
    // language change).
    void Skin() override;

    controls::CBitmapBtn* CloseButton() const { return close_; }
    controls::CBitmapBtn* ConfirmButton() const { return confirm_; }
    controls::CBitmapBtn* CancelButton() const { return cancel_; }

    // The message text of the kind, as it is drawn.
    QString MessageText() const;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent*) override;
    void PaintContents(QPainter& painter) const override;

private:
    int kind_ = 11;
    QString detail_;
    controls::CBitmapBtn* close_ = nullptr;
    controls::CBitmapBtn* confirm_ = nullptr;
    controls::CBitmapBtn* cancel_ = nullptr;
};

}  // namespace dialogs
