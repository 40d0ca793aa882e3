#pragma once
// What the skinned dialogs share.
#include <QString>

#include <string>
#include <string_view>

class QWidget;

namespace dialogs {

// Centres a dialog over the window that opened it, or on its screen when
// there is no visible owner.
void CenterOverOwner(QWidget* dialog);

// The settings keep their names and paths as UTF-16 text; the windows show
// and edit them as QString.
inline QString FromStoreText(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::u16string ToStoreText(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

}  // namespace dialogs
