/*
 * Checks the report-descriptor parser and the hidraw helpers built on it against descriptors from
 * the virtual mouse, test fixtures and small hand-written byte strings. Parsed collections are
 * compared field by field, and malformed inputs must give no result at all. The parsed descriptors
 * then decide which feature reports fit a collection and how raw input reads are presented to each
 * collection. The last test covers reading vendor and product ids from uevent text.
 */
#include "platform/hid/report_descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hid/hidraw_backend.h"
#include "tests/hid/descriptors.h"
#include "tools/virtual-mouse/mouse_descriptors.h"

namespace {

using platform::hid::ParseReportDescriptor;
using Bytes = std::vector<std::uint8_t>;

// Copies a fixed-size descriptor array into a vector so every case holds its bytes the same way.
template <typename Array>
Bytes ToBytes(const Array& array) {
    return Bytes(array.begin(), array.end());
}

// What one top-level collection should parse to: lengths in bytes with the id byte counted, and
// the report ids seen for input and feature reports.
struct Expected {
    std::uint16_t usagePage;
    std::uint16_t usage;
    int input;
    int output;
    int feature;
    Bytes inputIds;
    Bytes featureIds;
};

struct DescriptorCase {
    std::string name;
    Bytes descriptor;
    // Expected value of parsed->numbered for the descriptor.
    bool numbered;
    std::vector<Expected> collections;
};

// Prints only the case name so failure messages stay short instead of dumping descriptor bytes.
void PrintTo(const DescriptorCase& c, std::ostream* out) { *out << c.name; }

class RealDescriptors : public testing::TestWithParam<DescriptorCase> {};

TEST_P(RealDescriptors, PresentOneInterfacePerTopLevelCollection) {
    const auto& c = GetParam();
    const auto parsed = ParseReportDescriptor(c.descriptor.data(), c.descriptor.size());
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->numbered, c.numbered);
    ASSERT_EQ(parsed->collections.size(), c.collections.size());
    for (std::size_t i = 0; i < c.collections.size(); ++i) {
        SCOPED_TRACE("collection " + std::to_string(i));
        const auto& got = parsed->collections[i];
        const auto& want = c.collections[i];
        EXPECT_EQ(got.usagePage, want.usagePage);
        EXPECT_EQ(got.usage, want.usage);
        EXPECT_EQ(got.inputLength, want.input);
        EXPECT_EQ(got.outputLength, want.output);
        EXPECT_EQ(got.featureLength, want.feature);
        // The id lists are copied into Bytes so they compare against the expected vectors whatever
        // container the parser returns.
        EXPECT_EQ(Bytes(got.inputIds.begin(), got.inputIds.end()), want.inputIds);
        EXPECT_EQ(Bytes(got.featureIds.begin(), got.featureIds.end()), want.featureIds);
    }
}

// In LargestReportAndNesting, the 19-byte report plus its id byte gives the expected 20, against 8
// for the 7-byte one. In PushPop, four 1-bit fields and two bytes come to 20 bits, rounded up to 3
// bytes, and the id byte 0 makes 4.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RealDescriptors,
    testing::Values(
        // 5 buttons + 3 padding bits, 16-bit X and Y, wheel, pan: 7 bytes.
        DescriptorCase{"BootMouse", ToBytes(virtual_mouse::kBootMouseDescriptor), false,
                       {{0x01, 0x02, 8, 0, 0, {}, {}}}},
        // Without report ids the id byte 0 still counts: 3 bytes give 4.
        DescriptorCase{"ClassicBootMouse", ToBytes(hid_test::kClassicBootMouse), false,
                       {{0x01, 0x02, 4, 0, 0, {}, {}}}},
        DescriptorCase{"KeyboardWithConsumer", ToBytes(hid_test::kKeyboardWithConsumer), true,
                       {{0x01, 0x06, 9, 2, 0, {1}, {}}, {0x0C, 0x01, 3, 0, 0, {2}, {}}}},
        DescriptorCase{"MouseVendorCollections", ToBytes(virtual_mouse::kVendorDescriptor), true,
                       {{0x01, 0x06, 9, 2, 0, {1}, {}},
                        {0xFF00, 0x01, 4, 0, 40, {2}, {3}},
                        {0xFF00, 0x04, 0, 0, 2049, {}, {4}},
                        {0xFF00, 0x06, 0, 0, 8, {}, {6}}}},
        // Two feature reports in one collection: the larger sets the length;
        // a nested collection belongs to its top-level one.
        DescriptorCase{"LargestReportAndNesting",
                       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // vendor application
                        0x75, 0x08, 0x85, 0x05, 0x95, 0x07, 0xB1, 0x02,  // feature 5: 7 bytes
                        0x09, 0x02, 0xA1, 0x02,                          // logical collection
                        0x85, 0x07, 0x95, 0x13, 0xB1, 0x02,              //   feature 7: 19 bytes
                        0xC0, 0xC0},
                       true,
                       {{0xFF00, 0x01, 0, 0, 20, {}, {5, 7}}}},
        // Push keeps report size 8 and count 2; the 1-bit items between
        // push and pop do not leak into the second input item.
        DescriptorCase{"PushPop",
                       {0x05, 0x01, 0x09, 0x00, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x02,
                        0xA4,                    // push
                        0x75, 0x01, 0x95, 0x04,  // 4 x 1 bit
                        0x81, 0x02, 0xB4,        // input, pop
                        0x81, 0x02,              // input 2 x 8 bits
                        0xC0},
                       false,
                       {{0x01, 0x00, 4, 0, 0, {}, {}}}},
        // A long item is skipped whole; a 4-byte usage names its own page.
        DescriptorCase{"LongItemAndExtendedUsage",
                       {0xFE, 0x03, 0x10, 0xB1, 0x02, 0xC0,  // long item that looks like items
                        0x0B, 0x05, 0x00, 0x0C, 0x00,        // usage 0x000C:0005
                        0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02, 0xC0},
                       false,
                       {{0x0C, 0x05, 0, 0, 2, {}, {}}}}),
    [](const testing::TestParamInfo<DescriptorCase>& info) { return info.param.name; });

struct MalformedCase {
    std::string name;
    Bytes descriptor;
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class MalformedDescriptors : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDescriptors, AreRefused) {
    const auto& c = GetParam();
    // Any fault refuses the whole descriptor instead of returning the collections parsed before
    // it.
    EXPECT_FALSE(ParseReportDescriptor(c.descriptor.data(), c.descriptor.size()).has_value());
}

// Each case breaks one rule: an item or long item cut short, an end or pop with nothing open, too
// many pushes, a report id of 0, or a size or count over its limit.
INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedDescriptors,
    testing::Values(MalformedCase{"TruncatedItem", {0x05, 0x01, 0xA1, 0x01, 0x26, 0xFF}},
                    MalformedCase{"TruncatedLongItem", {0xFE, 0x05, 0x10, 0x01}},
                    MalformedCase{"EndWithoutCollection", {0xC0}},
                    MalformedCase{"CollectionNeverClosed", {0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}},
                    MalformedCase{"PopWithoutPush", {0xB4}},
                    MalformedCase{"PushOverflow", {0xA4, 0xA4, 0xA4, 0xA4, 0xA4}},
                    MalformedCase{"ReportIdZero", {0xA1, 0x01, 0x85, 0x00, 0xC0}},
                    MalformedCase{"ReportSizeTooLarge", {0xA1, 0x01, 0x76, 0x01, 0x01, 0xC0}},
                    MalformedCase{"ReportCountTooLarge", {0xA1, 0x01, 0x96, 0x01, 0x30, 0xC0}}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(ReportDescriptor, EmptyDescriptorHasNoInterfaces) {
    // An empty descriptor is valid and simply yields no collections, unlike the malformed ones
    // above.
    const auto parsed = ParseReportDescriptor(nullptr, 0);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->collections.empty());
}

// What reaches the device must be exactly what the other platform lets
// through: the collection's full feature length and one of its report ids.
TEST(ReportDescriptor, FeatureReportFitsOnlyItsCollection) {
    // Dereferenced without a check because these descriptors parse in the tests above.
    const auto mouse = *ParseReportDescriptor(virtual_mouse::kVendorDescriptor.data(),
                                              virtual_mouse::kVendorDescriptor.size());
    const auto boot = *ParseReportDescriptor(hid_test::kClassicBootMouse.data(), hid_test::kClassicBootMouse.size());
    const auto unnumbered = *ParseReportDescriptor(
        std::vector<std::uint8_t>{0xA1, 0x01, 0x75, 0x08, 0x95, 0x07, 0xB1, 0x02, 0xC0}.data(), 9);
    // A report fits only with its own collection's feature id and exactly that collection's
    // feature length. Id 3 at 40 fits collection 1 but 39 or 41 do not; id 4 belongs to collection
    // 2 and id 6 to collection 3. The keyboard and boot mouse have no feature reports, and without
    // report ids only id 0 at the full length fits.
    struct Case {
        const platform::hid::ReportDescriptor* descriptor;
        std::size_t collection;
        std::uint8_t id;
        std::size_t length;
        bool fits;
    } cases[] = {
        {&mouse, 1, 3, 40, true},     {&mouse, 1, 3, 39, false},   {&mouse, 1, 3, 41, false},
        {&mouse, 1, 4, 40, false},    {&mouse, 1, 2, 40, false},   // 2 is an input report
        {&mouse, 2, 4, 2049, true},   {&mouse, 3, 6, 8, true},     {&mouse, 3, 3, 8, false},
        {&mouse, 0, 1, 9, false},     {&mouse, 7, 3, 40, false},   // keyboard, no such collection
        {&boot, 0, 0, 0, false},      {&unnumbered, 0, 0, 8, true}, {&unnumbered, 0, 1, 8, false},
    };
    for (const auto& c : cases) {
        // The buffer has at least one byte so the id can be written even for the length-0 boot
        // case; the length passed on is still c.length.
        std::vector<std::uint8_t> buffer(std::max<std::size_t>(c.length, 1), 0);
        buffer[0] = c.id;
        EXPECT_EQ(platform::hid::FeatureReportFits(*c.descriptor, c.collection, buffer.data(), c.length), c.fits)
            << "collection " << c.collection << " id " << int{c.id} << " length " << c.length;
    }
}

TEST(HidrawInput, ReportsReachOnlyTheirCollectionInTheSameShape) {
    const auto mouse = *ParseReportDescriptor(virtual_mouse::kVendorDescriptor.data(),
                                              virtual_mouse::kVendorDescriptor.size());
    const auto boot = *ParseReportDescriptor(hid_test::kClassicBootMouse.data(), hid_test::kClassicBootMouse.size());
    // A read is presented only to a collection that declares its report id as input, padded with
    // zeros to that collection's input length. 02 00 becomes 02 00 00 00 for the 4-byte collection
    // 1, while an empty read, a keyboard report or a feature-only collection gives nothing.
    struct Case {
        const platform::hid::ReportDescriptor* descriptor;
        std::size_t collection;
        Bytes read;
        std::optional<Bytes> presented;
    } cases[] = {
        {&mouse, 1, {2, 0, 3, 0}, Bytes{2, 0, 3, 0}},
        {&mouse, 1, {2, 0}, Bytes{2, 0, 0, 0}},  // short report padded to the input length
        {&mouse, 0, {2, 0, 3, 0}, std::nullopt},  // the keyboard does not see report 2
        {&mouse, 1, {1, 0, 0, 4, 0, 0, 0, 0, 0}, std::nullopt},
        {&mouse, 2, {2, 0, 3, 0}, std::nullopt},  // a feature-only collection reads nothing
        {&mouse, 1, {}, std::nullopt},
        // Without report ids hidraw gives the data alone; the id 0 goes first.
        {&boot, 0, {1, 0xFE, 0x02}, Bytes{0, 1, 0xFE, 0x02}},
    };
    for (const auto& c : cases) {
        const auto got = platform::hid::InputReportForCollection(*c.descriptor, c.collection, c.read.data(),
                                                                 c.read.size());
        EXPECT_EQ(got, c.presented) << "collection " << c.collection << " first byte "
                                    << (c.read.empty() ? -1 : c.read[0]);
    }
}

TEST(HidrawUevent, IdsComeFromTheHidIdLine) {
    // The vendor and product are the second and third colon-separated fields of the HID_ID line,
    // read as hex with at most 8 digits and a value that fits in 16 bits. So 00003938 gives
    // 0x3938, and 00013938 is refused.
    struct Case {
        std::string uevent;
        std::optional<std::pair<int, int>> ids;
    } cases[] = {
        {"DRIVER=hid-generic\nHID_ID=0003:00003938:00001101\nHID_NAME=x\n", std::pair{0x3938, 0x1101}},
        {"HID_ID=0003:1B80:B412", std::pair{0x1B80, 0xB412}},
        {"HID_NAME=no ids\n", std::nullopt},
        {"HID_ID=0003:00003938\n", std::nullopt},
        {"HID_ID=0003:0001003938:00001101\n", std::nullopt},  // more than 8 digits
        {"HID_ID=0003:00013938:00001101\n", std::nullopt},    // beyond 16 bits
        {"HID_ID=0003:zz:00001101\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = platform::hid::ParseHidUevent(c.uevent);
        ASSERT_EQ(got.has_value(), c.ids.has_value()) << c.uevent;
        if (got) {
            EXPECT_EQ(got->vendorId, c.ids->first) << c.uevent;
            EXPECT_EQ(got->productId, c.ids->second) << c.uevent;
        }
    }
}

}  // namespace
