#include "service/protocol.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/clock/clock.h"
#include "service/protocol_keys.h"

namespace protocol {
namespace {

constexpr std::uint8_t kRightClick = 0xA1;

std::uint8_t Low(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

std::uint8_t Red(std::int32_t color) { return Low(color); }
std::uint8_t Green(std::int32_t color) { return Low(color >> 8); }
std::uint8_t Blue(std::int32_t color) { return Low(color >> 16); }
std::int32_t ColorRef(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return red | (green << 8) | (blue << 16);
}

std::uint16_t Delay(const std::uint8_t* record) {
    return static_cast<std::uint16_t>(record[8] | (record[9] << 8));
}
void SetDelay(DeviceRecord& record, std::uint16_t delay) {
    record[8] = Low(delay);
    record[9] = Low(delay >> 8);
}

// The lighting colour that effect `effect` shows: colour max(effect - 1, 0).
// Effects beyond the seven colours (never in a validated profile, possible
// in what a mouse reports) have none.
int LightingColorIndex(int effect) {
    const int index = std::max(effect - 1, 0);
    return index < kLevels ? index : -1;
}

// One record of a fixed function.
DeviceRecord Record(std::uint8_t kind, int button, std::uint8_t arg1, std::uint8_t arg2 = 0,
                    std::uint8_t arg3 = 0) {
    DeviceRecord r{};
    r[0] = static_cast<std::uint8_t>(kind | (button & 0x0F));
    r[1] = arg1;
    r[2] = arg2;
    r[3] = arg3;
    return r;
}

struct KeyCombination {
    std::uint8_t code;
    std::uint8_t modifiers;
    std::uint8_t usage;
};
// Fixed key combinations: Ctrl+C, V, X, A, F, N, P, S, Z; the GUI key
// alone; Alt+Tab, Alt+F4; GUI+E, GUI+D, GUI+L.
constexpr KeyCombination kKeyCombinations[] = {
    {0xB0, 0x01, 0x06}, {0xB1, 0x01, 0x19}, {0xB2, 0x01, 0x1B}, {0xB3, 0x01, 0x04},
    {0xB4, 0x01, 0x09}, {0xB5, 0x01, 0x11}, {0xB6, 0x01, 0x13}, {0xB7, 0x01, 0x16},
    {0xB8, 0x01, 0x1D}, {0xBA, 0x08, 0x00}, {0xC3, 0x04, 0x2B}, {0xC4, 0x04, 0x3D},
    {0xC5, 0x08, 0x08}, {0xC6, 0x08, 0x07}, {0xC7, 0x08, 0x0F},
};

struct ArgumentCode {
    std::uint8_t code;
    std::uint8_t argument;
};
// Plain mouse buttons (button mask), sensitivity operations and special
// functions (special mask).
constexpr ArgumentCode kMouseButtons[] = {{0xA0, 1}, {0xA1, 2}, {0xA2, 4}, {0xA3, 8}, {0xA4, 16}};
constexpr ArgumentCode kLevelOperations[] = {{0xC0, 1}, {0xC1, 2}, {0xC2, 0}};
constexpr ArgumentCode kSpecials[] = {{0xD0, 0x08}, {0xD1, 0x04}, {0xD2, 0x01}, {0xD3, 0x02},
                                      {0xD4, 0x40}, {0xD5, 0x80}, {0xD6, 0x10}};
constexpr std::uint8_t kSpecialOneFunction = 0xB9;

template <std::size_t N>
const ArgumentCode* FindCode(const ArgumentCode (&table)[N], std::uint8_t code) {
    for (const auto& entry : table) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}
template <std::size_t N>
const ArgumentCode* FindArgument(const ArgumentCode (&table)[N], std::uint8_t argument) {
    for (const auto& entry : table) {
        if (entry.argument == argument) return &entry;
    }
    return nullptr;
}

// The records of one button's function; every record carries the button
// number. Returns the record count, 0 for codes without records.
std::size_t EncodeFunction(const ButtonRecord& button, int n, RecordBlock& out) {
    const std::uint8_t code = button.function;
    if (code == kFunctionMacro || code == kFunctionRecoil) {
        const std::size_t count =
            code == kFunctionMacro ? EncodeMacro(button, out) : EncodeRecoil(button, out);
        for (std::size_t i = 0; i < count; ++i) out[i][0] |= static_cast<std::uint8_t>(n & 0x0F);
        return count;
    }
    if (const auto* entry = FindCode(kMouseButtons, code)) {
        out[0] = Record(kKindButtonDown, n, entry->argument);
        SetDelay(out[0], 0xFFFF);
        return 1;
    }
    if (code == 0xA5) {
        // Double click: down, up, down, up; each record's delay is written
        // one byte late (byte 8 = 0x41, byte 9 = 0), which is what the mouse
        // has always been given.
        for (std::size_t i = 0; i < 4; ++i) {
            out[i] = Record(i % 2 == 0 ? kKindButtonDown : kKindButtonUp, n, 1);
            out[i][7] = 0x00;
            out[i][8] = 0x41;
        }
        return 4;
    }
    for (const auto& combo : kKeyCombinations) {
        if (combo.code == code) {
            out[0] = Record(kKindKeyboard, n, combo.modifiers, combo.usage);
            return 1;
        }
    }
    if (code == kSpecialOneFunction) {
        out[0] = Record(kKindSpecial, n, 0, 0, 2);
        return 1;
    }
    if (const auto* entry = FindCode(kLevelOperations, code)) {
        out[0] = Record(kKindLevel, n, entry->argument);
        return 1;
    }
    if (const auto* entry = FindCode(kSpecials, code)) {
        out[0] = Record(kKindSpecial, n, entry->argument);
        return 1;
    }
    return 0;
}

// The function code of a one-record block; 0 when no function matches
// (validation later puts the button's default in its place).
std::uint8_t DecodeSingleRecord(const std::uint8_t* r) {
    switch (r[0] & 0xF0) {
    case kKindButtonDown:
        if (const auto* e = FindArgument(kMouseButtons, r[1])) return e->code;
        return 0;
    case kKindLevel:
        if (const auto* e = FindArgument(kLevelOperations, r[1])) return e->code;
        return 0;
    case kKindKeyboard:
        for (const auto& combo : kKeyCombinations) {
            if (combo.modifiers == r[1] && combo.usage == r[2]) return combo.code;
        }
        return 0;
    case kKindSpecial:
        if (r[2] == 0 && r[3] == 2) return kSpecialOneFunction;
        if (const auto* e = FindArgument(kSpecials, r[1])) return e->code;
        return 0;
    default:
        return 0;
    }
}

// Events decoded from records, at most 92.
class EventWriter {
public:
    explicit EventWriter(MacroBody& body) : body_(body) {}
    bool Full() const { return count_ >= kMacroEventCount; }
    int Count() const { return static_cast<int>(count_); }
    void Add(std::uint8_t code, std::uint16_t value) {
        if (Full()) return;
        body_.events[count_++] = MacroEvent{code, 0, value};
        if (code == kMacroCodeDelay) return;
        lastKey_ = code;
        if (value != 0) {
            held_.push_back(code);
        } else if (const auto it = std::find(held_.rbegin(), held_.rend(), code); it != held_.rend()) {
            held_.erase(std::next(it).base());
        }
    }
    // Record `r` carries no key: it releases something still held. Keys
    // and buttons may be held together (a key held over a click, a chord),
    // so a button record releases the button it names and a keyboard
    // record the key pressed last that is still down; releasing simply the
    // event before would release the click twice and leave the key held.
    // With nothing held it releases the key or button of the event before,
    // and with nothing before (only delays so far) there is nothing to
    // release: an event of code 0 would end the body, so none is added.
    void AddRelease(const std::uint8_t* r) {
        const bool buttonRecord = (r[0] & 0xF0) == kKindButtonUp;
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
            if (IsMacroButtonCode(*it) != buttonRecord) continue;
            if (buttonRecord && IsMacroButtonCode(r[1]) && *it != r[1]) continue;
            Add(*it, 0);
            return;
        }
        if (lastKey_ != 0) Add(lastKey_, 0);
    }

private:
    MacroBody& body_;
    std::size_t count_ = 0;
    std::uint8_t lastKey_ = 0;
    std::vector<std::uint8_t> held_;  // pressed and not yet released, oldest first
};

// Shared walk of EncodeMacro and EncodeRecoil: mode byte on the last
// record, delays folded into the record before them.
template <typename MakeRecord>
std::size_t EncodeBody(const ButtonRecord& button, RecordBlock& out, MakeRecord makeRecord) {
    const std::uint8_t mode = ModeByte(button.repeatType, button.repeatCount);
    std::size_t count = 0;
    for (std::size_t i = 0; i < kMacroEventCount; ++i) {
        const MacroEvent& event = button.body.events[i];
        if (event.code == kMacroCodeEnd) break;
        // The first event always adds a record, so from the second on there
        // is a record written last.
        if (i > 0) out[count - 1][7] = mode;
        if (event.code == kMacroCodeDelay && i > 0) {
            SetDelay(out[count - 1], event.value);
            continue;
        }
        const DeviceRecord* previous = count > 0 ? &out[count - 1] : nullptr;
        out[count] = makeRecord(event, previous);
        ++count;
    }
    if (count > 0) out[count - 1][7] = mode;
    return count;
}

// Shared walk of DecodeMacro and DecodeRecoil. `keyOf` turns one record into
// (code, value) with code 0 for "no key"; it may remember what it needs.
template <typename KeyOf>
int DecodeBody(std::span<const std::uint8_t> records, ButtonRecord& button, KeyOf keyOf) {
    button.body = MacroBody{};
    button.eventCount = 0;
    const std::size_t count = records.size() / kRecordBytes;
    if (count == 0) return 0;
    const std::uint8_t mode = records[7];
    if (mode == 0) return 0;
    button.repeatType = Low((mode >> 4) - 1);
    button.repeatCount = mode & 0x0F;
    EventWriter writer(button.body);
    for (std::size_t i = 0; i < count && !writer.Full(); ++i) {
        const std::uint8_t* r = records.data() + i * kRecordBytes;
        const auto [code, value] = keyOf(r);
        if (code != 0) {
            writer.Add(code, value);
        } else if (writer.Count() > 0) {
            writer.AddRelease(r);
        }
        const std::uint16_t delay = Delay(r);
        if (delay != 0) writer.Add(kMacroCodeDelay, delay);
    }
    button.eventCount = static_cast<std::uint8_t>(writer.Count());
    return writer.Count();
}

struct KeyEvent {
    std::uint8_t code;
    std::uint16_t value;
};

}  // namespace

std::uint8_t ModeByte(std::uint8_t repeatType, std::uint8_t repeatCount) {
    if (repeatType == 1) {
        const int count = std::clamp<int>(repeatCount, 1, 15);
        return static_cast<std::uint8_t>(0x20 + count);
    }
    return Low((repeatType + 1) * 16);
}

SettingsReport BuildSettingsReport(const ProfileRecord& p) {
    SettingsReport r{};
    r[0] = kSettingsReportId;
    r[1] = Low(p.currentLevel);
    r[2] = Low(p.pollingRate);
    const bool lit = p.lightingOn != 0;
    const int effect = p.lightingEffect;
    if (lit) {
        std::int32_t sub = 0;
        if (effect == 0 || effect == 5) sub = p.colorCycling;
        else if (effect == 1) sub = p.brightnessColorId;
        r[3] = Low((static_cast<std::int64_t>(effect) << 4) | (sub & 0x0F));
    }
    r[4] = Low(5 - static_cast<std::int64_t>(p.lightingSpeed));
    const int index = LightingColorIndex(effect);
    if (lit && index >= 0) {
        const std::int32_t color = p.lightingColors[static_cast<std::size_t>(index)];
        const std::int64_t brightness = p.brightness;
        r[5] = Low(Red(color) * brightness / 5);
        r[6] = Low(Green(color) * brightness / 5);
        r[7] = Low(Blue(color) * brightness / 5);
    }
    for (std::size_t i = 0; i < kLevels; ++i) {
        r[8 + i] = Low(p.levelValues[i]);
        const std::int32_t color = p.levelColors[i];
        r[16 + 3 * i] = Red(color);
        r[17 + 3 * i] = Green(color);
        r[18 + 3 * i] = Blue(color);
    }
    return r;
}

void DecodeSettingsReport(const SettingsReport& r, ProfileRecord& p) {
    p.currentLevel = r[1];
    p.pollingRate = r[2];
    const int effect = r[3] >> 4;
    const int sub = r[3] & 0x0F;
    p.lightingEffect = effect;
    if (effect == 0 || effect == 5) p.colorCycling = sub;
    else if (effect == 1) p.brightnessColorId = sub;
    p.lightingSpeed = 5 - r[4];
    const int index = LightingColorIndex(effect);
    const int red = r[5], green = r[6], blue = r[7];
    if (red == 0 && green == 0 && blue == 0) {
        p.lightingOn = 0;
        p.brightness = 0;
        if (index >= 0) p.lightingColors[static_cast<std::size_t>(index)] = 0;
    } else {
        // A lit mouse has its lighting on.
        p.lightingOn = 1;
        std::int32_t color = ColorRef(red, green, blue);
        if (p.brightness < 1) {
            p.brightness = 5;
        } else {
            // Undo the brightness scaling; a channel never exceeds 255 (a
            // mouse reporting more than the brightness allows would
            // otherwise spill into the neighbouring channel).
            const auto unscale = [&](int channel) {
                return static_cast<std::int32_t>(
                    std::min<std::int64_t>(255, channel * std::int64_t{5} / p.brightness));
            };
            color = ColorRef(unscale(red), unscale(green), unscale(blue));
        }
        if (index >= 0) p.lightingColors[static_cast<std::size_t>(index)] = color;
    }
    for (std::size_t i = 0; i < kLevels; ++i) {
        p.levelColors[i] = ColorRef(r[16 + 3 * i], r[17 + 3 * i], r[18 + 3 * i]);
    }
}

std::size_t EncodeMacro(const ButtonRecord& button, RecordBlock& destination) {
    return EncodeBody(button, destination, [](const MacroEvent& event, const DeviceRecord*) {
        DeviceRecord r{};
        const bool press = (event.value & 1) != 0;
        if (IsMacroButtonCode(event.code)) {
            // A release names its own button. The record before is the
            // press of the same button in a plain click, but a key pressed
            // while the button is held comes in between, and its record
            // has no button at all.
            r[0] = press ? kKindButtonDown : kKindButtonUp;
            r[1] = event.code;
        } else {
            r[0] = kKindKeyboard;
            if (press) r[2] = KeyCodeToUsage(event.code);
        }
        return r;
    });
}

std::size_t EncodeRecoil(const ButtonRecord& button, RecordBlock& destination) {
    const std::uint8_t first = button.body.events[0].code;
    const std::uint8_t fireCode = first > 1 ? static_cast<std::uint8_t>(first - 1) : 0;
    return EncodeBody(button, destination, [fireCode](const MacroEvent& event, const DeviceRecord* previous) {
        DeviceRecord r{};
        // The pull step is known by its code: its value 0 is a shot that
        // pulls nothing down and 50 to the left, not a release.
        if (event.code == kMacroCodePull) {
            r[0] = kKindMove;
            r[1] = Low((event.value >> 8) - 50);
            r[2] = Low(event.value);
            r[3] = fireCode;
            return r;
        }
        const bool fire = event.code >= 1 && event.code <= 11;
        if (!fire) {
            r[0] = kKindKeyboard;
        } else if (event.value != 0) {
            r[0] = kKindButtonDown;
            r[1] = 1;
        } else {
            r[0] = kKindButtonUp;
            r[1] = previous ? (*previous)[1] : 0;
        }
        return r;
    });
}

int DecodeMacro(std::span<const std::uint8_t> records, ButtonRecord& button) {
    return DecodeBody(records, button, [](const std::uint8_t* r) {
        if ((r[0] & 0xF0) == kKindButtonDown) return KeyEvent{r[1], 1};
        return KeyEvent{UsageToKeyCode(r[2]), 1};
    });
}

int DecodeRecoil(std::span<const std::uint8_t> records, ButtonRecord& button) {
    std::uint8_t fireCode = 0;
    const int count = DecodeBody(records, button, [&fireCode](const std::uint8_t* r) {
        switch (r[0] & 0xF0) {
        case kKindButtonDown:
            return KeyEvent{r[1], 1};
        case kKindButtonUp:
            return KeyEvent{r[1], 0};
        case kKindMove:
            fireCode = r[3];
            return KeyEvent{kMacroCodePull, static_cast<std::uint16_t>(r[2] | (Low(r[1] + 50) << 8))};
        default:
            return KeyEvent{UsageToKeyCode(r[2]), 1};
        }
    });
    // The movement records carry the fire button's code less one; the
    // generic fire button (code 1) becomes that button again. 255 would
    // make code 0, the end of the body, so it is left alone.
    if (fireCode != 0 && fireCode != 0xFF) {
        for (int i = 0; i < count; ++i) {
            MacroEvent& event = button.body.events[static_cast<std::size_t>(i)];
            if (event.code == 1) event.code = static_cast<std::uint8_t>(fireCode + 1);
        }
    }
    return count;
}

ButtonReport BuildButtonReport(const ProfileRecord& profile) {
    ButtonReport report{};
    report[0] = kButtonReportId;
    std::size_t used = 0;
    for (int b = 1; b <= static_cast<int>(kButtonCount); ++b) {
        ButtonRecord button = profile.buttons[static_cast<std::size_t>(b - 1)];
        if (b == 8) button.function = kRightClick;
        RecordBlock block{};
        const std::size_t count = EncodeFunction(button, b, block);
        const std::size_t bytes = count * kRecordBytes;
        std::uint16_t offset = kNoBlock;
        if (count > 0 && used + bytes <= kRecordAreaBytes) {
            offset = static_cast<std::uint16_t>(kFirstBlockOffset + used);
            std::memcpy(report.data() + 1 + offset, block.data(), bytes);
            used += bytes;
        }
        report[static_cast<std::size_t>(2 * b - 1)] = Low(offset);
        report[static_cast<std::size_t>(2 * b)] = Low(offset >> 8);
    }
    return report;
}

std::array<ButtonRecord, kButtonCount> DecodeButtonReport(const ButtonReport& report) {
    std::array<ButtonRecord, kButtonCount> buttons{};
    constexpr std::size_t kAbsent = 255;
    std::array<std::size_t, kButtonCount> offsets{};
    for (std::size_t i = 0; i < kButtonCount; ++i) {
        std::size_t offset = report[1 + 2 * i] | (report[2 + 2 * i] << 8);
        // 0xFFFF becomes 255 here, the mark of a button without a block.
        if (offset > kButtonReportLength) offset &= 0xFF;
        offsets[i] = offset;
        buttons[i].button = static_cast<std::uint8_t>(i + 1);
    }
    for (std::size_t i = 0; i < kButtonCount; ++i) {
        ButtonRecord& button = buttons[i];
        button.function = kFunctionNone;
        const std::size_t offset = offsets[i];
        if (offset == kAbsent) continue;
        // A block runs to the next present block when that one starts later,
        // otherwise (and for the last block) it is one record long.
        std::size_t length = kRecordBytes;
        for (std::size_t j = i + 1; j < kButtonCount; ++j) {
            if (offsets[j] == kAbsent) continue;
            if (offsets[j] > offset) length = offsets[j] - offset;
            break;
        }
        // Whatever lies beyond the report is cut off; a block without one
        // whole record inside the report counts as no block.
        const std::size_t start = offset + 1;
        const std::size_t available = start < kButtonReportLength ? kButtonReportLength - start : 0;
        if (available < kRecordBytes) continue;
        length = std::min(length, available);
        const std::uint8_t* first = report.data() + start;
        if (first[7] != 0) {
            const std::size_t count = length / kRecordBytes;
            const std::span<const std::uint8_t> records(first, count * kRecordBytes);
            // Only a third record inside this block can mark a recoil pattern.
            const bool recoil = count >= 3 && (first[2 * kRecordBytes] & 0xF0) == kKindMove;
            button.function = recoil ? kFunctionRecoil : kFunctionMacro;
            if (recoil) DecodeRecoil(records, button);
            else DecodeMacro(records, button);
        } else if (length == 4 * kRecordBytes) {
            button.function = 0xA5;
        } else if (length == kRecordBytes) {
            button.function = DecodeSingleRecord(first);
        }
    }
    return buttons;
}

ResetReport BuildResetReport() {
    ResetReport r{};
    r[0] = kResetReportId;
    r[1] = 0x5A;
    return r;
}

SettingsReport FactorySettingsReport() { return BuildSettingsReport(DefaultProfileRecord()); }
ButtonReport FactoryButtonReport() { return BuildButtonReport(DefaultProfileRecord()); }

bool SendConfiguration(FeatureLink& link, const ProfileRecord& profile) {
    link.CloseFeature();
    if (!link.OpenDevice(static_cast<int>(kSettingsReportLength))) return false;
    const SettingsReport settings = BuildSettingsReport(profile);
    bool sent = false;
    for (int attempt = 1; attempt <= kSettingsAttempts; ++attempt) {
        if (link.SetFeature(settings.data(), settings.size())) {
            sent = true;
            break;
        }
        // Pause only between attempts: after the last one nothing follows.
        if (attempt < kSettingsAttempts) platform::SleepMs(kPauseMs);
    }
    if (!sent) {
        link.CloseFeature();
        return false;
    }
    platform::SleepMs(kPauseMs);
    link.CloseFeature();
    if (!link.OpenDevice(static_cast<int>(kButtonReportLength))) {
        link.CloseFeature();
        return false;
    }
    const ButtonReport buttons = BuildButtonReport(profile);
    if (!link.SetFeature(buttons.data(), buttons.size())) {
        link.CloseFeature();
        return false;
    }
    return true;
}

bool ReadConfiguration(FeatureLink& link, SettingsReport& settings, ButtonReport& buttons) {
    if (!link.OpenDevice(static_cast<int>(kSettingsReportLength))) return false;
    settings.fill(0);
    settings[0] = kSettingsReportId;
    if (!link.GetFeature(settings.data(), settings.size())) {
        link.CloseFeature();
        return false;
    }
    link.CloseFeature();
    if (!link.OpenDevice(static_cast<int>(kButtonReportLength))) {
        link.CloseFeature();
        return false;
    }
    platform::SleepMs(kPauseMs);
    buttons.fill(0);
    buttons[0] = kButtonReportId;
    if (!link.GetFeature(buttons.data(), buttons.size())) {
        link.CloseFeature();
        return false;
    }
    return true;
}

bool SendReset(FeatureLink& link) {
    link.CloseFeature();
    if (!link.OpenDevice(static_cast<int>(kResetReportLength))) return false;
    const ResetReport reset = BuildResetReport();
    return link.SetFeature(reset.data(), reset.size());
}

}  // namespace protocol
