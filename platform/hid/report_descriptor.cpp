/*
 * Walks a HID report descriptor item by item and turns it into one CollectionReports per top-level
 * collection, then checks feature buffers against that result. ParseReportDescriptor tracks the
 * global item state and its push/pop stack, the first Usage seen since the last main item, and the
 * collection depth. Each top-level Collection opens a new entry, and every Input, Output or
 * Feature item inside it, however deeply nested, adds its bits to that entry under the current
 * report id. After the walk, LengthOf and IdsOf turn the per-id bit totals into byte lengths and
 * id lists, which FeatureReportFits later reads.
 */
#include "platform/hid/report_descriptor.h"

#include <algorithm>
#include <array>
#include <map>

namespace platform::hid {
namespace {

// Limits the kernel's HID core enforces; a descriptor beyond them is refused
// there, so it is refused here too.
constexpr std::uint32_t kMaxReportSize = 256;     // bits per field
// One item can add at most 256 * 12288 = 3,145,728 bits to a report's total.
constexpr std::uint32_t kMaxReportCount = 12288;  // fields per main item
// Depth of the Push stack: a fifth Push without a Pop makes the whole descriptor malformed.
constexpr std::size_t kMaxGlobalStack = 4;

// Item type taken from bits 2 and 3 of the prefix byte.
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };

// Main item tags, taken from the high nibble of the prefix byte.
enum MainTag : std::uint8_t {
    kInput = 0x8,
    kOutput = 0x9,
    kCollection = 0xA,
    kFeature = 0xB,
    kEndCollection = 0xC,
};

// Only the global tags the parser acts on; any other global tag falls to the default case and
// changes nothing.
enum GlobalTag : std::uint8_t {
    kUsagePage = 0x0,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};

enum LocalTag : std::uint8_t { kUsage = 0x0 };

// Global state in force for the next main item; Push copies it whole and Pop restores it.
struct GlobalState {
    std::uint32_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// Bits per report id, for input, output and feature reports.
struct CollectionBits {
    // Index 0 is input, 1 output and 2 feature, matching the kind computed for each main item; the
    // key is the report id, or 0 while none has been declared.
    std::array<std::map<std::uint8_t, std::uint64_t>, 3> bits;
};

// Only the largest id's total counts. Example: report size 8 and count 39 give 312 bits, (312 + 7)
// / 8 = 39 bytes, plus the id byte = 40.
int LengthOf(const std::map<std::uint8_t, std::uint64_t>& bits) {
    std::uint64_t largest = 0;
    for (const auto& [id, count] : bits) largest = std::max(largest, count);
    if (bits.empty()) return 0;
    // The largest report in whole bytes, plus the report id byte.
    std::uint64_t bytes = (largest + 7) / 8 + 1;
    // Clamped to INT_MAX so that a huge total still fits the int length fields.
    return bytes > 0x7fffffff ? 0x7fffffff : static_cast<int>(bytes);
}

// Ids come out ascending, in map order; an unnumbered descriptor gives an empty list even though
// its reports sit under key 0.
std::vector<std::uint8_t> IdsOf(const std::map<std::uint8_t, std::uint64_t>& bits, bool numbered) {
    std::vector<std::uint8_t> ids;
    if (!numbered) return ids;
    for (const auto& [id, count] : bits) ids.push_back(id);
    return ids;
}

}  // namespace

std::optional<ReportDescriptor> ParseReportDescriptor(const std::uint8_t* data, std::size_t size) {
    ReportDescriptor result;
    GlobalState global;
    std::vector<GlobalState> stack;
    // Only the step from depth 0 to 1 creates a collection, and main items seen at depth 0 are
    // dropped.
    int depth = 0;
    // Only the first Usage since the last main item names a collection; later ones are ignored.
    bool haveUsage = false;
    std::uint32_t firstUsage = 0;
    // Kept parallel to result.collections: entry i gathers the bits of collection i.
    std::vector<CollectionBits> bits;

    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t prefix = data[pos];
        if (prefix == 0xFE) {
            // Long item: size byte, tag byte, data. No long item tags are
            // defined, so they are skipped whole.
            if (size - pos < 3) return std::nullopt;
            const std::size_t length = data[pos + 1];
            // pos < size holds and size - pos >= 3 was checked just above, so this subtraction
            // cannot wrap.
            if (size - pos - 3 < length) return std::nullopt;
            pos += 3 + length;
            continue;
        }
        // The low two bits give 0, 1, 2 or 4 data bytes, with code 3 meaning 4. Example: prefix
        // 0x75 has size code 1, type (0x75 >> 2) & 3 = 1 (global) and tag 7 (Report Size).
        const std::size_t length = (prefix & 3) == 3 ? 4 : (prefix & 3);
        // pos < size, so size - pos - 1 never wraps; a truncated last item rejects the whole
        // descriptor.
        if (size - pos - 1 < length) return std::nullopt;
        std::uint32_t value = 0;
        // Data is read little-endian and unsigned; no sign extension is done.
        for (std::size_t i = 0; i < length; ++i) value |= std::uint32_t{data[pos + 1 + i]} << (8 * i);
        const auto type = static_cast<std::uint8_t>((prefix >> 2) & 3);
        const auto tag = static_cast<std::uint8_t>(prefix >> 4);
        pos += 1 + length;

        if (type == kMain) {
            switch (tag) {
            case kCollection: {
                if (depth == 0) {
                    CollectionReports collection;
                    // Example: the four-byte usage 0xFF000001 gives page 0xFF00 and usage 0x0001,
                    // while a shorter usage takes its page from the current global Usage Page.
                    std::uint32_t usage = haveUsage ? firstUsage : 0;
                    // A four-byte usage carries its own page in the high half.
                    collection.usagePage = static_cast<std::uint16_t>(
                        haveUsage && usage > 0xFFFF ? usage >> 16 : global.usagePage);
                    collection.usage = static_cast<std::uint16_t>(usage & 0xFFFF);
                    result.collections.push_back(std::move(collection));
                    bits.emplace_back();
                }
                ++depth;
                break;
            }
            case kEndCollection:
                // An End Collection with nothing open is malformed.
                if (depth == 0) return std::nullopt;
                --depth;
                break;
            case kInput:
            case kOutput:
            case kFeature: {
                // Items outside every collection belong to no interface.
                if (depth == 0) break;
                const int kind = tag == kInput ? 0 : tag == kOutput ? 1 : 2;
                // Nested collections add to bits.back(), the top-level collection they sit in.
                // Items under one id add up: count 2 of size 8 plus count 1 of size 16 gives 32
                // bits.
                auto& count = bits.back().bits[kind][static_cast<std::uint8_t>(global.reportId)];
                count += std::uint64_t{global.reportSize} * global.reportCount;
                break;
            }
            default:
                break;
            }
            // Local state lasts only until the next main item, whatever that item's tag.
            haveUsage = false;
            firstUsage = 0;
        } else if (type == kGlobal) {
            switch (tag) {
            case kUsagePage:
                global.usagePage = value;
                break;
            case kReportSize:
                if (value > kMaxReportSize) return std::nullopt;
                global.reportSize = value;
                break;
            case kReportCount:
                if (value > kMaxReportCount) return std::nullopt;
                global.reportCount = value;
                break;
            case kReportId:
                // Id 0 is reserved and ids above 255 don't fit a byte; any accepted id marks the
                // whole descriptor as numbered.
                if (value == 0 || value > 0xFF) return std::nullopt;
                global.reportId = value;
                result.numbered = true;
                break;
            case kPush:
                if (stack.size() >= kMaxGlobalStack) return std::nullopt;
                stack.push_back(global);
                break;
            case kPop:
                // A Pop without a matching Push is malformed.
                if (stack.empty()) return std::nullopt;
                global = stack.back();
                stack.pop_back();
                break;
            default:
                break;
            }
        } else if (type == kLocal) {
            if (tag == kUsage && !haveUsage) {
                haveUsage = true;
                firstUsage = value;
            }
        }
        // Type 3 is reserved and carries nothing we use.
    }
    // A collection left open at the end makes the descriptor malformed.
    if (depth != 0) return std::nullopt;

    for (std::size_t i = 0; i < result.collections.size(); ++i) {
        auto& collection = result.collections[i];
        collection.inputLength = LengthOf(bits[i].bits[0]);
        collection.outputLength = LengthOf(bits[i].bits[1]);
        collection.featureLength = LengthOf(bits[i].bits[2]);
        collection.inputIds = IdsOf(bits[i].bits[0], result.numbered);
        collection.featureIds = IdsOf(bits[i].bits[2], result.numbered);
    }
    return result;
}

bool FeatureReportFits(const ReportDescriptor& descriptor, std::size_t collection,
                       const std::uint8_t* buffer, std::size_t length) {
    if (collection >= descriptor.collections.size() || buffer == nullptr || length == 0) return false;
    const auto& reports = descriptor.collections[collection];
    // The length must match exactly rather than merely fit: with a feature length of 40, both 39
    // and 41 bytes are refused.
    if (length != static_cast<std::size_t>(reports.featureLength)) return false;
    // Without report ids, only id byte 0 is accepted.
    if (!descriptor.numbered) return buffer[0] == 0;
    return std::find(reports.featureIds.begin(), reports.featureIds.end(), buffer[0]) != reports.featureIds.end();
}

}  // namespace platform::hid
