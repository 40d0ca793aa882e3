#pragma once
// What the skinned dialogs share.
class QWidget;

namespace dialogs {

// Centres a dialog over the window that opened it, or on its screen when
// there is no visible owner.
void CenterOverOwner(QWidget* dialog);

}  // namespace dialogs
