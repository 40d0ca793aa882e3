// The hidraw backend and the link's selection rules on fixture sysfs trees.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "platform/hid/hidraw_backend.h"
#include "service/hid_link.h"
#include "tests/hid/recording_backend.h"

namespace {

using platform::hid::HidrawRoots;

HidrawRoots Fixture(const std::string& tree) {
    const std::string root = std::string(FENNIMO_SOURCE_DIR) + "/tests/hid/fixtures/" + tree;
    return {root + "/sys", root + "/dev"};
}

TEST(HidrawEnumeration, OneInterfacePerCollectionInNodeOrder) {
    const auto roots = Fixture("mouse");
    const auto interfaces = platform::hid::MakeHidrawBackend(roots)->Enumerate();
    struct Want {
        std::string node;
        int vendor, product, input, feature;
    };
    // hidraw3's descriptor is refused; hidraw10 comes after hidraw3, not after hidraw1.
    const std::vector<Want> want = {
        {"hidraw0#0", 0x046D, 0xC31C, 9, 0},     {"hidraw0#1", 0x046D, 0xC31C, 3, 0},
        {"hidraw1#0", 0x3938, 0x1101, 8, 0},     {"hidraw2#0", 0x3938, 0x1101, 9, 0},
        {"hidraw2#1", 0x3938, 0x1101, 4, 40},    {"hidraw2#2", 0x3938, 0x1101, 0, 2049},
        {"hidraw2#3", 0x3938, 0x1101, 0, 8},     {"hidraw10#0", 0x1234, 0x5678, 4, 40},
    };
    ASSERT_EQ(interfaces.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(interfaces[i].path, roots.dev + "/" + want[i].node);
        EXPECT_EQ(interfaces[i].vendorId, want[i].vendor) << want[i].node;
        EXPECT_EQ(interfaces[i].productId, want[i].product) << want[i].node;
        EXPECT_EQ(interfaces[i].inputReportLength, want[i].input) << want[i].node;
        EXPECT_EQ(interfaces[i].featureReportLength, want[i].feature) << want[i].node;
    }
}

TEST(HidrawEnumeration, MissingTreeHasNoInterfaces) {
    EXPECT_TRUE(platform::hid::MakeHidrawBackend({"/nonexistent-sys", "/nonexistent-dev"})->Enumerate().empty());
}

struct SelectionCase {
    std::string name;
    std::string tree;
    int featureLength;
    bool found;
    // Interfaces open after OpenDevice (node#collection → open handles).
    std::map<std::string, int> open;
};

void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class HidrawSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(HidrawSelection, KeepsOnlyTheQualifyingInterfaces) {
    const auto& c = GetParam();
    const auto roots = Fixture(c.tree);
    auto recorder = std::make_shared<hid_test::Recorder>();
    service::HidLink link(
        std::make_unique<hid_test::RecordingBackend>(platform::hid::MakeHidrawBackend(roots), recorder));
    EXPECT_EQ(link.OpenDevice(c.featureLength), c.found);
    std::map<std::string, int> want;
    for (const auto& [node, count] : c.open) want[roots.dev + "/" + node] = count;
    EXPECT_EQ(recorder->OpenNow(), want);
    // The boot mouse and the keyboards are never even opened.
    for (const auto& never : {"hidraw0#0", "hidraw0#1", "hidraw1#0", "hidraw2#0"}) {
        if (c.tree == "mouse") {
            EXPECT_EQ(recorder->OpenedEver().count(roots.dev + "/" + never), 0u) << never;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HidrawSelection,
    testing::Values(
        // One interface serves as both handles: opened once.
        SelectionCase{"Settings", "mouse", 40, true, {{"hidraw2#1", 1}}},
        SelectionCase{"Buttons", "mouse", 2049, true, {{"hidraw2#1", 1}, {"hidraw2#2", 1}}},
        SelectionCase{"Reset", "mouse", 8, true, {{"hidraw2#1", 1}, {"hidraw2#3", 1}}},
        // Nothing has 100-byte feature reports, yet the input interface opens.
        SelectionCase{"InputOnly", "mouse", 100, false, {{"hidraw2#1", 1}}},
        // Two matching devices with 40-byte reports (the second with the
        // alternative vendor id and the primary product id): the later wins.
        SelectionCase{"LaterWins", "two40", 40, true, {{"hidraw1#0", 1}}}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST(HidrawSelection, OpenDeviceReleasesWhatTheLastSearchKept) {
    const auto roots = Fixture("mouse");
    auto recorder = std::make_shared<hid_test::Recorder>();
    {
        service::HidLink link(
            std::make_unique<hid_test::RecordingBackend>(platform::hid::MakeHidrawBackend(roots), recorder));
        ASSERT_TRUE(link.OpenDevice(2049));
        ASSERT_TRUE(link.OpenDevice(8));
        EXPECT_EQ(recorder->OpenNow(), (std::map<std::string, int>{{roots.dev + "/hidraw2#1", 1},
                                                                   {roots.dev + "/hidraw2#3", 1}}));
        link.CloseFeature();
        EXPECT_EQ(recorder->OpenNow(), (std::map<std::string, int>{{roots.dev + "/hidraw2#1", 1}}));
    }
    EXPECT_TRUE(recorder->OpenNow().empty());
}

TEST(HidrawSelection, AlternativeIdsAreSettable) {
    const auto roots = Fixture("mouse");
    auto recorder = std::make_shared<hid_test::Recorder>();
    service::HidLink recorded(
        std::make_unique<hid_test::RecordingBackend>(platform::hid::MakeHidrawBackend(roots), recorder));
    recorded.SetAlternativeIds(0x1234, 0x5678);
    // hidraw10 (0x1234:0x5678) now matches and, being later, wins.
    ASSERT_TRUE(recorded.OpenDevice(40));
    EXPECT_EQ(recorder->OpenNow(), (std::map<std::string, int>{{roots.dev + "/hidraw10#0", 1}}));
}

// A mouse whose node cannot be opened would look exactly like no mouse; the
// reason goes to standard error, once per node and again only when the node
// or the error changed. (Tests may run as root, so the node is made
// unopenable as a folder or by its absence rather than by its mode.)
TEST(HidrawOpenFailure, SaysWhyOncePerNodeAndAgainAfterAChange) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/fennimo-hidraw-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    fs::copy(Fixture("mouse").sys, root + "/sys", fs::copy_options::recursive);
    fs::copy(Fixture("mouse").dev, root + "/dev", fs::copy_options::recursive);
    const std::string node = root + "/dev/hidraw2";
    const HidrawRoots roots{root + "/sys", root + "/dev"};
    service::HidLink link(platform::hid::MakeHidrawBackend(roots));

    const auto asFolder = [&] { fs::remove_all(node); fs::create_directory(node); };
    const auto absent = [&] { fs::remove_all(node); };
    const auto asFile = [&] { fs::remove_all(node); std::ofstream{node}; };
    const auto unchanged = [] {};
    struct Step {
        const char* what;
        std::function<void()> change;
        int featureLength;
        bool found;
        int error;  // 0: nothing said
    } steps[] = {
        {"a folder", asFolder, 40, false, EISDIR},
        {"the same folder, another search", unchanged, 2049, false, 0},
        {"and again", unchanged, 40, false, 0},
        {"gone", absent, 40, false, ENOENT},
        {"still gone", unchanged, 8, false, 0},
        {"a new folder (replugged)", asFolder, 40, false, EISDIR},
        {"a node that opens", asFile, 40, true, 0},
        {"the folder after a good open", asFolder, 40, false, EISDIR},
    };
    for (const auto& step : steps) {
        step.change();
        testing::internal::CaptureStderr();
        EXPECT_EQ(link.OpenDevice(step.featureLength), step.found) << step.what;
        const std::string said = testing::internal::GetCapturedStderr();
        if (step.error == 0) {
            EXPECT_EQ(said, "") << step.what;
            continue;
        }
        // One line naming the node, the reason and the remedy.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << step.what << ": " << said;
        EXPECT_NE(said.find(node + " "), std::string::npos) << said;
        EXPECT_NE(said.find(std::strerror(step.error)), std::string::npos) << said;
        EXPECT_NE(said.find("70-talvex-fennimo.rules"), std::string::npos) << said;
    }
    fs::remove_all(root);
}

}  // namespace
