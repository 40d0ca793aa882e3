#pragma once
// The mouse's command protocol: the feature reports that carry its whole
// configuration, byte for byte, and the transfer sequences that move them.
//
// All multi-byte values are little-endian; colours travel as red, green,
// blue; unused bytes are 0. Building never writes beyond a report and
// decoding never reads outside one, whatever the records or the mouse hold.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "service/feature_link.h"
#include "store/macro_body.h"
#include "store/settings.h"

namespace protocol {

// Report catalogue: id and length (id byte included).
inline constexpr std::uint8_t kInputReportId = 2;     // mouse to service, level changes
inline constexpr std::size_t kInputReportLength = 4;
inline constexpr std::uint8_t kSettingsReportId = 3;  // set and get
inline constexpr std::size_t kSettingsReportLength = 40;
inline constexpr std::uint8_t kButtonReportId = 4;    // set and get
inline constexpr std::size_t kButtonReportLength = 2049;
inline constexpr std::uint8_t kResetReportId = 6;     // set only
inline constexpr std::size_t kResetReportLength = 8;

using SettingsReport = std::array<std::uint8_t, kSettingsReportLength>;
using ButtonReport = std::array<std::uint8_t, kButtonReportLength>;
using ResetReport = std::array<std::uint8_t, kResetReportLength>;

// Button report layout. Offsets count from byte 1 (the byte after the id).
inline constexpr std::size_t kButtonCount = 8;
inline constexpr std::size_t kRecordBytes = 10;
inline constexpr std::size_t kFirstBlockOffset = 48;  // report byte 49
inline constexpr std::size_t kRecordAreaBytes = kButtonReportLength - 1 - kFirstBlockOffset;  // 2000
inline constexpr std::uint16_t kNoBlock = 0xFFFF;

// Pause between settings-report attempts, before re-opening for the button
// report, and before getting the button report.
inline constexpr std::uint32_t kPauseMs = 300;
inline constexpr int kSettingsAttempts = 5;

// One 10-byte device record: kind << 4 | button, two or three argument
// bytes, three zero bytes, the block's mode byte, the delay after it.
using DeviceRecord = std::array<std::uint8_t, kRecordBytes>;
// Room for the records of one macro or recoil body: every event adds at
// most one record.
using RecordBlock = std::array<DeviceRecord, kMacroEventCount>;

// Record kinds (high nibble of byte 0).
inline constexpr std::uint8_t kKindButtonDown = 0x20;
inline constexpr std::uint8_t kKindLevel = 0x40;
inline constexpr std::uint8_t kKindKeyboard = 0x60;
inline constexpr std::uint8_t kKindSpecial = 0x80;
inline constexpr std::uint8_t kKindButtonUp = 0xA0;
inline constexpr std::uint8_t kKindMove = 0xC0;

// The mode byte of a macro or recoil block: (type + 1) * 16, and for type 1
// 0x20 plus the count limited to 1..15.
std::uint8_t ModeByte(std::uint8_t repeatType, std::uint8_t repeatCount);

SettingsReport BuildSettingsReport(const ProfileRecord& profile);
// Folds a settings report read from the mouse into the profile: current
// level, polling rate, lighting effect with its sub-value, lighting speed,
// one lighting colour with lighting on and brightness, the level colours.
void DecodeSettingsReport(const SettingsReport& report, ProfileRecord& profile);

// Blocks are laid out in button order without gaps. Button 8 always sends
// a right click. A button whose block would not fit completely into the
// 2000-byte record area is sent without records (offset 0xFFFF, the mouse's
// "no function") and the later buttons still get their blocks when they
// fit: a macro cut short could leave a key held down, and shifting blocks
// into a partial record would make the mouse read garbage.
ButtonReport BuildButtonReport(const ProfileRecord& profile);
// The eight buttons as the mouse holds them: button number, function code,
// and for macros and recoil patterns the events, their count and the repeat
// type and count. Everything else is as in a cleared record.
std::array<ButtonRecord, kButtonCount> DecodeButtonReport(const ButtonReport& report);

// Body to device records (button number bits left 0). Return the record count.
std::size_t EncodeMacro(const ButtonRecord& button, RecordBlock& destination);
std::size_t EncodeRecoil(const ButtonRecord& button, RecordBlock& destination);
// Device records (whole 10-byte records; a trailing partial record is
// ignored) to the button's body, repeat type and count. The body is cleared
// first; returns the event count (at most 92).
int DecodeMacro(std::span<const std::uint8_t> records, ButtonRecord& button);
int DecodeRecoil(std::span<const std::uint8_t> records, ButtonRecord& button);

ResetReport BuildResetReport();

// The reports of the default profile: what a mouse holds when it leaves the
// factory (and after a reset).
SettingsReport FactorySettingsReport();
ButtonReport FactoryButtonReport();

// Writes the profile into the mouse: the settings report (five attempts,
// 300 ms apart), a 300 ms pause, then the button report once. False when
// the mouse is absent or a transfer failed; the feature interface is then
// closed.
bool SendConfiguration(FeatureLink& link, const ProfileRecord& profile);
// Reads both reports from the mouse. On failure the feature interface is
// closed and the reports hold whatever was read so far.
bool ReadConfiguration(FeatureLink& link, SettingsReport& settings, ButtonReport& buttons);
// Sends the reset report when the 8-byte interface is present; true when
// it was sent.
bool SendReset(FeatureLink& link);

}  // namespace protocol
