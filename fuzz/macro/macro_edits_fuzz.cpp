// The editor's stroke edits and texts on a body as a file may hold it (any
// 368 bytes, events behind the end mark included), driven by a run of edits.
// Every edit stays inside the body; once the macro has been deleted from or
// moved in, its length is what reading it back would give; a name-less code
// never enters it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "macro/key_names.h"
#include "macro/strokes.h"
#include "store/macro_body.h"

namespace {

bool ZeroFrom(const MacroBody& body, int length) {
    for (std::size_t i = static_cast<std::size_t>(length); i < kMacroEventCount; ++i)
        if (!(body.events[i] == MacroEvent{})) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[kMacroBodyBytes] = {};
    const std::size_t bodyBytes = std::min(size, kMacroBodyBytes);
    std::copy(data, data + bodyBytes, bytes);
    MacroBody body = DecodeMacroBody(std::span<const std::uint8_t, kMacroBodyBytes>(bytes));
    int length = MacroEventCount(body);
    bool tidy = ZeroFrom(body, length);

    for (std::size_t at = bodyBytes; at + 3 <= size; at += 3) {
        const int op = data[at] % 6;
        const int selected = static_cast<int>(data[at + 1]) - 2;  // -2 .. 253
        const std::uint8_t code = data[at + 2];
        const MacroBody before = body;
        const int lengthBefore = length;
        switch (op) {
        case 0: {
            const macro::Stroke s = macro::FindStroke(body, selected);
            // A stroke in one piece ends within its length; one that
            // encloses others ends later, but never before its press.
            if (s.first < 0 || (selected >= 0 && s.first > selected) || s.Release() <= s.first ||
                (s.Whole() && s.Release() >= s.first + s.Length()))
                std::abort();
            break;
        }
        case 1:
            if (macro::ReplaceStrokeKey(body, length, selected, code) && macro::EventCodeName(code).empty())
                std::abort();
            if (length != lengthBefore) std::abort();
            break;
        case 2:
            if (macro::DeleteStroke(body, length, selected) != lengthBefore - length) std::abort();
            if (length != lengthBefore) tidy = true;
            break;
        case 3:
        case 4: {
            const auto moved = op == 3 ? macro::MoveStrokeUp(body, length, selected)
                                       : macro::MoveStrokeDown(body, length, selected);
            if (!moved && !(body == before && length == lengthBefore)) std::abort();
            if (moved && (*moved < 0 || *moved >= length || length < lengthBefore || length > lengthBefore + 1))
                std::abort();
            if (moved) tidy = true;
            break;
        }
        default: {
            const MacroEvent& e = body.events[static_cast<std::size_t>(code % kMacroEventCount)];
            const std::string text = macro::MacroEventText(e, "d", "ms");
            if (e.code == kMacroCodeDelay && text.empty()) std::abort();
            break;
        }
        }
        if (length < 0 || length > static_cast<int>(kMacroEventCount)) std::abort();
        if (tidy && (length != MacroEventCount(body) || !ZeroFrom(body, length))) std::abort();
    }
    return 0;
}
