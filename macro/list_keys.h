#pragma once
// The arrow keys of the macro lists: the row Up or Down moves the selection
// to, acted on at the key's release. Up does nothing on the first row or
// without a selection; Down does nothing on the last row and, without a
// selection, counts from the first row.
#include <QKeyEvent>

#include <optional>

namespace macro {

inline bool IsListArrowKey(int key) { return key == Qt::Key_Up || key == Qt::Key_Down; }

inline std::optional<int> ArrowKeyRow(int key, int selected, int count) {
    if (key == Qt::Key_Up) {
        if (selected <= 0) return std::nullopt;
        return selected - 1;
    }
    const int from = selected < 0 ? 0 : selected;
    if (from >= count - 1) return std::nullopt;
    return from + 1;
}

}  // namespace macro
