#pragma once
// The macro editor edits a body stroke by stroke. A stroke is one key or
// button: press, delay, release, delay (recorded with delays) or press,
// release (recorded without). The last stroke of a recording has no trailing
// delay. Every edit takes the body and its length (entries in use, as
// MacroEventCount gives after loading) and keeps both in step; the editor
// rebuilds its list items from what the edit reports.
//
// Indices are entry indices 0..91; a selection of -1 means none. Edits never
// reach outside the 92 entries, never move an empty entry inside the macro,
// and a delete or move clears every entry after the new length (a damaged
// file may leave events behind the end mark), so the length stays what
// MacroEventCount gives when the body is stored and read back.
#include <cstdint>
#include <optional>

#include "store/macro_body.h"

namespace macro {

struct Stroke {
    int first = 0;          // index of the press
    bool withDelays = true; // four entries, else two
    // Where the release lies when the stroke encloses others (a key held
    // over a click, a chord): -1 for a stroke in one piece.
    int release = -1;
    int Length() const { return withDelays ? 4 : 2; }
    int Release() const { return release >= 0 ? release : first + (withDelays ? 2 : 1); }
    // In one piece: press, (delay,) release, (delay,) one after the other.
    bool Whole() const { return Release() == first + (withDelays ? 2 : 1); }
    friend bool operator==(const Stroke& a, const Stroke& b) {
        return a.first == b.first && a.withDelays == b.withDelays && a.Release() == b.Release();
    }
};

// The stroke that the selected entry belongs to. A press and its release
// are found by their key: the first release of the key after the press,
// the last press of the key before the release; where the key has no such
// partner the stroke is judged from the entry's neighbours as if it were
// in one piece. A delay belongs to the stroke whose press or release it
// follows; what fits no stroke (and a selection outside the body) gives the
// stroke at 0 with delays.
Stroke FindStroke(const MacroBody& body, int selected);

// Gives the selected stroke's press and release the new code; delays stay.
// Nothing changes (false) when the code has no name (EventCodeName empty),
// or the selection or the stroke's release lies outside the body. On true
// the editor renames the items at the stroke's first and release indices
// and keeps the selection.
bool ReplaceStrokeKey(MacroBody& body, int length, int selected, std::uint8_t code);

// Removes the selected stroke: its entries move out, the ones after it move
// down and the freed entries at the end become empty; the last stroke may be
// shorter than its length (no trailing delay). A stroke that encloses others
// loses its press and its release, each with the delay after it, and what
// it enclosed stays. Returns the number of entries removed, 0 when nothing
// was selected or the selection is on an empty entry.
int DeleteStroke(MacroBody& body, int& length, int selected);

// Exchanges the selected stroke with the one before it, entry for entry. A
// last stroke without its trailing delay gets a 50 ms delay first (the
// length grows by one). Returns the new selection (the stroke's new first
// index), or nothing when there is no stroke before it, an empty entry
// would be moved inside the body, or a stroke that encloses others (or is
// enclosed) would be torn apart.
std::optional<int> MoveStrokeUp(MacroBody& body, int& length, int selected);

// Exchanges the selected stroke with the one after it, likewise; the next
// stroke, when it is the last one without its trailing delay, gets a 50 ms
// delay first. Returns the new selection (where the stroke's first entry
// went), or nothing when there is no stroke after it or an empty entry
// would be moved inside the body.
std::optional<int> MoveStrokeDown(MacroBody& body, int& length, int selected);

// The delay given to a stroke that moves away from the end of the macro.
inline constexpr std::uint16_t kMovedStrokeDelayMs = 50;

}  // namespace macro
