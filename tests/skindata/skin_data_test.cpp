// Completeness of the skin: each of the three layout files holds every
// section, entry and text that a window reads (listed once in manifest.txt),
// every rectangle lies inside its window, and every picture that a layout
// file or the code names exists in the built program folder and decodes.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRawFont>
#include <QRect>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ini/ini.h"
#include "platform/paths/paths.h"
#include "skin/language.h"
#include "skin/layout_entry.h"
#include "skin/skin.h"

namespace {

// The folder is joined to relative names by plain concatenation (`kProgramDir + "skins"`,
// `kProgramDir + "Lan/skin_En.ini"`), so the value must end with a path separator or every such
// path would run two names together.
const std::string kProgramDir = FENNIMO_PROGRAM_DIR;
// The manifest is read from the source tree, not the built program folder, so editing it takes
// effect without rebuilding the program data.
const std::string kManifest = std::string(FENNIMO_SOURCE_DIR) + "/tests/skindata/manifest.txt";

// One "entry" record. `line` is the manifest line it came from, used only in failure messages.
// `kind` picks the extra checks: "hidden" and "unit" may have an empty rectangle; "caption" and
// "unit" need text; "own" names button pictures; "picture:" and "mask:" carry a path after the
// prefix.
struct Entry {
    std::string section, key, window, kind;
    int line = 0;
};

// Everything the manifest lists, gathered in one pass. `windows` is ordered by window name, and
// each window's first screen decides its size. `values` must be non-empty; `indirect` values must
// name another key of the same section.
struct Manifest {
    std::map<std::string, std::vector<std::string>> windows;  // window -> screen sections
    std::vector<std::pair<std::string, std::string>> maskedScreens;  // screen, screen naming the mask
    std::vector<Entry> entries;
    std::vector<std::pair<std::string, std::string>> values, indirect;
    std::vector<unsigned> functionTexts;
    std::vector<std::string> warnKinds, trayKeys, files;
    QRect repaintArea;
    std::vector<std::string> repaintedSections;
};

// Reads one record per line, chosen by its first word. Blank lines and lines starting with '#' are
// skipped. A missing manifest yields an empty Manifest, which the count test then reports. A
// record with missing words leaves those fields empty rather than failing.
Manifest LoadManifest() {
    Manifest m;
    std::ifstream in(kManifest);
    std::string line;
    int number = 0;
    // Every line is counted, skipped ones included, so the numbers in messages match the file's
    // own lines.
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "window") {
            std::string name, screen;
            // The window's name, then any number of screen sections. A "window" line with no
            // screens never touches the map, so that window does not exist for the tests.
            words >> name;
            while (words >> screen) m.windows[name].push_back(screen);
        } else if (what == "mask") {
            std::string screen, from;
            words >> screen;
            // With a single word, the screen names its own mask.
            if (!(words >> from)) from = screen;
            m.maskedScreens.emplace_back(screen, from);
        } else if (what == "entry") {
            Entry e;
            // Fields are read in the fixed order section, key, window, kind; any that are absent
            // stay empty strings.
            words >> e.section >> e.key >> e.window >> e.kind;
            e.line = number;
            m.entries.push_back(e);
        } else if (what == "value" || what == "indirect") {
            std::string section, key;
            words >> section >> key;
            (what == "value" ? m.values : m.indirect).emplace_back(section, key);
        } else if (what == "func") {
            std::string range;
            words >> range;
            const auto dash = range.find('-');
            // "3-7" expands to 3, 4, 5, 6, 7, and a lone "5" to 5 alone. A reversed range such as
            // "7-3" adds nothing. Non-numeric text makes std::stoul throw std::invalid_argument.
            const unsigned first = std::stoul(range.substr(0, dash));
            const unsigned last = dash == std::string::npos ? first : std::stoul(range.substr(dash + 1));
            for (unsigned n = first; n <= last; ++n) m.functionTexts.push_back(n);
        } else if (what == "warn" || what == "tray") {
            std::string key;
            words >> key;
            (what == "warn" ? m.warnKinds : m.trayKeys).push_back(key);
        } else if (what == "repaint") {
            int x = 0, y = 0, w = 0, h = 0;
            words >> x >> y >> w >> h;
            m.repaintArea = QRect(x, y, w, h);
            std::string section;
            while (words >> section) m.repaintedSections.push_back(section);
        } else if (what == "file") {
            // Everything after "file " is kept verbatim rather than split into words, so a file
            // name containing spaces survives intact.
            m.files.push_back(line.substr(5));
        } else {
            // An unknown record fails whichever test first loads the manifest. Reading still
            // continues, so later records are kept.
            ADD_FAILURE() << "manifest line " << number << ": unknown record " << what;
        }
    }
    return m;
}

// Parsed once, on first use, and shared by every test. A function-local static is initialised
// exactly once, even if several threads reach it.
const Manifest& TheManifest() {
    static const Manifest m = LoadManifest();
    return m;
}

// Callers spell folders in different cases ("skins/" and "Skins/Menu/"), so each name is matched
// case-insensitively against the program folder.
std::string ProgramFile(const std::string& relative) {
    return platform::ResolvePathCaseInsensitive(kProgramDir, relative);
}

// Decodes a picture of the program folder; a null image when it is missing or
// cannot be decoded.
QImage Picture(const std::string& relative) {
    // QImageReader::read returns a null QImage on any failure. Callers therefore test isNull() or
    // compare sizes, since a failed picture has an empty size.
    QImageReader reader(QString::fromStdString(ProgramFile(relative)));
    return reader.read();
}

// The application is needed for the font database; QImage decoding works
// without one.
class QtEnvironment : public ::testing::Environment {
public:
    // argc and argv are static because a QGuiApplication refers to them for its whole life. The
    // offscreen platform is chosen only when the variable is unset, so a run with a display can
    // still pick its own.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "skin_data_test";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Created once for the whole run. TearDown destroys it after the last test, before static
        // objects go away.
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
// The initializer registers the environment during static initialisation, before any test runs;
// gtest takes ownership of the object. The variable exists only for that side effect.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Coarse counts that catch a truncated manifest or one whose records were misread. Tests driven by
// an empty list would otherwise pass by checking nothing.
TEST(SkinManifest, ListsWindowsEntriesAndTexts) {
    const Manifest& m = TheManifest();
    EXPECT_EQ(m.windows.size(), 8u);
    EXPECT_GT(m.entries.size(), 200u);
    EXPECT_FALSE(m.functionTexts.empty());
    EXPECT_EQ(m.warnKinds.size(), 13u);
    EXPECT_EQ(m.trayKeys.size(), 4u);
}

// ---- Per layout file ---------------------------------------------------------------

struct Language {
    const char* file;
    const char* fontFamily;  // the family fontconfig must find
};
// Makes gtest print a parameter as its file name instead of raw bytes.
void PrintTo(const Language& l, std::ostream* os) { *os << l.file; }

// Gives a rectangle as "left,top - right,bottom". Rectangles are compared through this text, so a
// mismatch shows both sets of coordinates.
std::string Describe(const skin::LayoutRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

class LayoutFile : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override {
        // Each instance loads one language's layout file. A failed ASSERT in SetUp stops that
        // test's body from running.
        path_ = ProgramFile(std::string("Lan/") + GetParam().file);
        ini_ = platform::ini::File::Load(path_);
        ASSERT_TRUE(ini_.Exists()) << path_;
    }

    // The window size: the size of the "Main" picture of its first screen.
    QSize WindowSize(const std::string& window) const {
        // at() throws if the manifest names no such window. A missing "Main" value yields the path
        // "skins/", which decodes to a null image of empty size, and the callers report that.
        const auto& screens = TheManifest().windows.at(window);
        const std::string main = ini_.GetString(screens.front(), "Main", "");
        return Picture("skins/" + main).size();
    }

    std::string path_;
    platform::ini::File ini_;
};

TEST_P(LayoutFile, ScreenPicturesExistDecodeAndShareTheWindowSize) {
    for (const auto& [window, screens] : TheManifest().windows) {
        const QSize size = WindowSize(window);
        EXPECT_FALSE(size.isEmpty()) << window;
        for (const std::string& screen : screens) {
            // Every screen needs all four state pictures, each decodable and exactly the window's
            // size, so that one rectangle can cut the same place from any of them.
            for (const char* state : {"Main", "Over", "Down", "Disabled"}) {
                const std::string name = ini_.GetString(screen, state, "");
                ASSERT_FALSE(name.empty()) << screen << "/" << state;
                const QImage image = Picture("skins/" + name);
                EXPECT_FALSE(image.isNull()) << screen << "/" << state << " = " << name;
                EXPECT_EQ(image.size(), size) << screen << "/" << state << " = " << name;
            }
        }
    }
    // For a mask, white is cut away and black is kept: the corner pixel (0,0) must be outside the
    // shape and the centre inside it. The mask must also match the size of its screen's "Main"
    // picture.
    for (const auto& [screen, from] : TheManifest().maskedScreens) {
        const std::string name = ini_.GetString(from, "Mask", "");
        ASSERT_FALSE(name.empty()) << from << "/Mask";
        const QImage mask = Picture("skins/" + name);
        EXPECT_EQ(mask.size(), Picture("skins/" + ini_.GetString(screen, "Main", "")).size()) << name;
        EXPECT_EQ(mask.pixelColor(0, 0), QColor(Qt::white)) << name << ": a rounded window is cut away at its corner";
        EXPECT_EQ(mask.pixelColor(mask.width() / 2, mask.height() / 2), QColor(Qt::black)) << name;
    }
}

TEST_P(LayoutFile, EveryEntryIsPresentWithItsRectangleInsideItsWindow) {
    std::map<std::string, QSize> sizes;
    for (const auto& [window, screens] : TheManifest().windows) sizes[window] = WindowSize(window);
    for (const Entry& e : TheManifest().entries) {
        SCOPED_TRACE("manifest line " + std::to_string(e.line) + ": " + e.section + "/" + e.key);
        const auto value = ini_.Find(e.section, e.key);
        ASSERT_TRUE(value.has_value()) << "missing";
        // label,x,y,width,height,text,flag: with fewer fields the text would
        // be read from another field.
        EXPECT_EQ(std::count(value->begin(), value->end(), ','), 6) << *value;
        const skin::LayoutItem item = skin::ParseLayoutItem(*value);
        // LayoutRect is converted to a QRect through Width() and Height(), so a zero width or
        // height gives an empty QRect.
        const QRect r(item.rect.left, item.rect.top, item.rect.Width(), item.rect.Height());
        const QSize window = sizes.at(e.window);
        EXPECT_GE(r.width(), 0);
        EXPECT_GE(r.height(), 0);
        // An empty rectangle only needs its corner within the window, edges included. For a 400 x
        // 300 window an empty rectangle at (400,300) passes. A non-empty one must lie wholly
        // inside: 390,0 with size 20x10 fails because it reaches x 410.
        EXPECT_TRUE(r.isEmpty() ? r.x() >= 0 && r.y() >= 0 && r.x() <= window.width() && r.y() <= window.height()
                                : QRect(QPoint(0, 0), window).contains(r))
            << "rectangle " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " outside "
            << window.width() << "x" << window.height();
        // Hidden and unit entries are allowed an empty rectangle; every other kind must cover some
        // area.
        const bool needsArea = e.kind != "hidden" && e.kind != "unit";
        if (needsArea) {
            EXPECT_FALSE(r.isEmpty()) << "empty rectangle";
        }
        if (e.kind == "caption" || e.kind == "unit") {
            EXPECT_FALSE(item.text.empty()) << "no text";
        }
        // An "own" entry's text is a picture base name. "<name>_normal.png" must be the control's
        // size and carry alpha. The "_over", "_down" and "_disable" pictures must be the same
        // size.
        if (e.kind == "own") {
            ASSERT_FALSE(item.text.empty()) << "no picture base name";
            const QImage normal = Picture("skins/" + item.text + "_normal.png");
            EXPECT_EQ(normal.size(), r.size()) << item.text << "_normal.png";
            EXPECT_TRUE(normal.hasAlphaChannel()) << item.text << "_normal.png";
            for (const char* suffix : {"_over.png", "_down.png", "_disable.png"})
                EXPECT_EQ(Picture("skins/" + item.text + suffix).size(), r.size()) << item.text << suffix;
        }
        // The part after "picture:" (8 characters) is a folder prefix joined to the entry's text.
        // For example, kind "picture:skins/" with text "a.png" checks "skins/a.png".
        if (e.kind.rfind("picture:", 0) == 0) {
            ASSERT_FALSE(item.text.empty()) << "no picture name";
            EXPECT_FALSE(Picture(e.kind.substr(8) + item.text).isNull()) << e.kind.substr(8) << item.text;
        }
        // The part after "mask:" (5 characters) is the mask file itself.
        if (e.kind.rfind("mask:", 0) == 0) {
            // The shape is applied to the control as it is: it must have the
            // control's size and leave something of it.
            const QImage mask = Picture(e.kind.substr(5));
            EXPECT_EQ(mask.size(), r.size()) << e.kind.substr(5);
            // Counts the pixels that are not white, that is, the part of the control the mask
            // keeps.
            int inside = 0;
            for (int y = 0; y < mask.height(); ++y)
                for (int x = 0; x < mask.width(); ++x) inside += mask.pixelColor(x, y) != QColor(Qt::white);
            EXPECT_GT(inside, 0)
                << e.kind.substr(5) << " leaves nothing of the control";
        }
    }
}

// Only entries of the sections listed on the "repaint" record are checked. Their rectangles must
// lie inside the repaint area, since anything drawn outside it would be left stale when the page
// changes.
TEST_P(LayoutFile, PageDrawingsLieInTheAreaAPageSwitchRedraws) {
    const Manifest& m = TheManifest();
    ASSERT_FALSE(m.repaintArea.isEmpty());
    for (const Entry& e : m.entries) {
        if (std::find(m.repaintedSections.begin(), m.repaintedSections.end(), e.section) == m.repaintedSections.end())
            continue;
        const auto value = ini_.Find(e.section, e.key);
        if (!value) continue;  // reported by the presence test
        const skin::LayoutRect r = skin::ParseLayoutItem(*value).rect;
        // Only rectangles that are zero in both directions are skipped. One that is zero in a
        // single direction is still checked, and QRect::contains is false for an empty rectangle.
        if (r.Width() == 0 && r.Height() == 0) continue;
        EXPECT_TRUE(m.repaintArea.contains(QRect(r.left, r.top, r.Width(), r.Height())))
            << e.section << "/" << e.key << " at " << Describe(r);
    }
}

// Running this against skin_En.ini compares the file with itself and always passes; the check
// matters for the other languages.
TEST_P(LayoutFile, RectanglesAreTheOnesThePicturesWereDrawnFor) {
    // The window pictures are drawn at the rectangles of skin_En.ini, so a
    // control of another language at another place would cut the wrong part.
    const auto english = platform::ini::File::Load(ProgramFile("Lan/skin_En.ini"));
    for (const Entry& e : TheManifest().entries) {
        const auto mine = ini_.Find(e.section, e.key);
        const auto theirs = english.Find(e.section, e.key);
        if (!mine || !theirs) continue;  // reported by the presence test
        EXPECT_EQ(Describe(skin::ParseLayoutItem(*mine).rect), Describe(skin::ParseLayoutItem(*theirs).rect))
            << e.section << "/" << e.key;
    }
}

// An indirect value is the name of another key in the same section, and that key must exist. Its
// own content is not checked here.
TEST_P(LayoutFile, ValuesAndIndirectionsResolve) {
    for (const auto& [section, key] : TheManifest().values)
        EXPECT_FALSE(ini_.GetString(section, key, "").empty()) << section << "/" << key;
    for (const auto& [section, key] : TheManifest().indirect) {
        const std::string target = ini_.GetString(section, key, "");
        ASSERT_FALSE(target.empty()) << section << "/" << key;
        EXPECT_TRUE(ini_.Find(section, target).has_value()) << section << "/" << key << " names " << target;
    }
}

// Numbered texts are looked up through FunctionTextKey. The message gives both the number and the
// key, since they are spelled differently.
TEST_P(LayoutFile, NumberedTextsArePresent) {
    for (unsigned n : TheManifest().functionTexts)
        EXPECT_FALSE(ini_.GetString("FUNC_STRING", skin::FunctionTextKey(n), "").empty())
            << "function text " << n << " (key " << skin::FunctionTextKey(n) << ")";
    for (const std::string& kind : TheManifest().warnKinds)
        EXPECT_FALSE(ini_.GetString("WARN_TEXT", kind, "").empty()) << "warning " << kind;
    for (const std::string& key : TheManifest().trayKeys)
        EXPECT_FALSE(ini_.GetString("TRAY_STRING", key, "").empty()) << "tray entry " << key;
}

// The face must match the family expected for the language. It must also be in Qt's font database,
// which needs the QGuiApplication set up above.
TEST_P(LayoutFile, FontFaceIsInstalled) {
    const std::string face = ini_.GetString("GLOBAL", "FONT", "");
    EXPECT_EQ(face, GetParam().fontFamily);
    EXPECT_TRUE(QFontDatabase::families().contains(QString::fromStdString(face)))
        << face << " is not installed (fonts-dejavu-core, fonts-noto-cjk)";
}

// ---- The main window fits the screen ---------------------------------------------

// The main window must be reachable whole on a 1366 x 768 screen and on a
// 1920 x 1080 screen at 150 % (1280 x 720 logical): the page area's
// background (856 x 700 at x 313) beside one left column.
const QSize kMainWindow(1169, 700);

// The same LayoutRect-to-QRect conversion used throughout the layout checks.
QRect ToRect(const skin::LayoutRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The position sections of the main window, and when each entry is seen.
enum class Shown { Always, ButtonsPage, PerformancePage, LightingPage };
enum class Role {
    Control,   // a control or a painted text: overlaps nothing else shown with it
    Area,      // holds other entries: each one shown with it lies wholly inside or wholly outside
    Backdrop,  // a picture drawn under the page's controls (the link lines end on the mouse)
};
// One main-window entry, with the page it appears on and how it may meet others in the overlap
// test. An empty `alternative` belongs to no group.
struct Placed {
    std::string section, key;
    Shown shown;
    Role role;
    std::string alternative;  // entries of one group are shown one at a time
    int margin = 0;           // what the skin draws around the rectangle (a list's well)
};

// The sections scanned key by key for the main-window containment test. Keys outside these
// sections are not checked there.
const std::vector<std::string>& MainSections() {
    static const std::vector<std::string> sections = {"MAIN", "SYNC", "ADVANCE", "SLIDERS", "SENSITIVITY",
                                                      "SENSITIVITY_TEXT", "MOUSE", "MOUSE_TEXT", "MOUSE_PIC",
                                                      "MAIN_PIC", "LIGHT_SELRECT"};
    return sections;
}

// Built once on first use. Each key is stored as text because the layout files use numbers as key
// names.
const std::vector<Placed>& MainWindowEntries() {
    static const std::vector<Placed> entries = [] {
        std::vector<Placed> v;
        // Adds the listed keys of one section, all with the same page and role, no group and no
        // margin.
        const auto add = [&v](const char* section, std::initializer_list<int> keys, Shown shown,
                              Role role = Role::Control) {
            for (int k : keys) v.push_back({section, std::to_string(k), shown, role, "", 0});
        };
        // Adds every key from first to last inclusive; range("MOUSE", 1, 7, ...) adds keys "1" to
        // "7".
        const auto range = [&v](const char* section, int first, int last, Shown shown, Role role = Role::Control) {
            for (int k = first; k <= last; ++k) v.push_back({section, std::to_string(k), shown, role, "", 0});
        };
        // Frame, profile panel and list panel: on every page.
        add("MAIN", {1, 2, 3, 4, 7, 8, 9, 10, 11, 12}, Shown::Always);
        v.push_back({"MAIN_PIC", "LOGO", Shown::Always, Role::Control, "", 0});
        range("SYNC", 1, 6, Shown::Always);
        range("SYNC", 11, 16, Shown::Always);
        // A slot's frame is an Area, so its picture may sit wholly inside it without counting as
        // an overlap.
        range("SYNC", 21, 26, Shown::Always, Role::Area);  // a slot's frame rings its picture
        add("SYNC", {7, 8}, Shown::Always);
        add("ADVANCE", {9, 10, 3, 4, 5, 6, 7}, Shown::Always);
        // This entry is widened by 4 pixels on every side before the overlap checks.
        v.push_back({"ADVANCE", "8", Shown::Always, Role::Control, "", 4});
        // Buttons page.
        add("MAIN", {5, 6, 14, 15}, Shown::ButtonsPage);
        range("MOUSE", 1, 7, Shown::ButtonsPage);
        range("MOUSE", 21, 27, Shown::ButtonsPage);
        range("MOUSE", 31, 37, Shown::ButtonsPage);
        v.push_back({"MOUSE_PIC", "Mouse", Shown::ButtonsPage, Role::Backdrop, "", 0});
        add("MOUSE_TEXT", {1}, Shown::ButtonsPage);
        // Performance page.
        range("SLIDERS", 3, 7, Shown::PerformancePage);
        range("SENSITIVITY", 21, 27, Shown::PerformancePage);
        range("SENSITIVITY", 41, 47, Shown::PerformancePage);
        add("SENSITIVITY", {8, 54}, Shown::PerformancePage, Role::Area);
        // 61 and 62 share a group, as do 63 and 64. Entries of one group may overlap each other,
        // but still not anything else.
        for (const char* k : {"61", "62"}) v.push_back({"SENSITIVITY", k, Shown::PerformancePage, Role::Control, "enhance", 0});
        for (const char* k : {"63", "64"}) v.push_back({"SENSITIVITY", k, Shown::PerformancePage, Role::Control, "page scroll", 0});
        add("SENSITIVITY_TEXT", {1, 2, 3, 5, 6, 7, 8, 9}, Shown::PerformancePage);
        // Lighting page.
        add("MAIN", {13, 20}, Shown::LightingPage);
        add("SLIDERS", {1, 2}, Shown::LightingPage);
        add("MOUSE", {14, 15}, Shown::LightingPage);
        add("MOUSE_TEXT", {2, 3, 4, 6, 7, 8}, Shown::LightingPage);
        v.push_back({"MOUSE_PIC", "Light", Shown::LightingPage, Role::Control, "", 0});
        range("LIGHT_SELRECT", 1, 24, Shown::LightingPage);
        add("LIGHT_SELRECT", {30, 31, 32, 33, 35}, Shown::LightingPage);
        add("LIGHT_SELRECT", {40}, Shown::LightingPage, Role::Area);
        range("LIGHT_SELRECT", 41, 47, Shown::LightingPage);
        return v;
    }();
    return entries;
}

std::string Name(const Placed& p) { return p.section + "/" + p.key; }

// A non-hidden, non-unit main-window entry missing from MainWindowEntries would never reach the
// overlap test, so it fails here instead.
TEST(MainWindowLayout, EveryShownEntryOfTheManifestIsPlaced) {
    // A control added to the main window must be given its page here, or the
    // overlap test below would not see it.
    for (const Entry& e : TheManifest().entries) {
        if (e.window != "main" || e.kind == "hidden" || e.kind == "unit") continue;
        const bool placed = std::any_of(MainWindowEntries().begin(), MainWindowEntries().end(),
                                        [&](const Placed& p) { return p.section == e.section && p.key == e.key; });
        EXPECT_TRUE(placed) << "manifest line " << e.line << ": " << e.section << "/" << e.key;
    }
}

// The three main-window screens and the shared mask must all be exactly kMainWindow; any other
// size would show through at the window's edges.
TEST_P(LayoutFile, MainWindowPicturesAndMaskFitTheScreen) {
    for (const char* screen : {"MOUSESCREEN", "SENSISCREEN", "LIGHTSCREEN"}) {
        for (const char* state : {"Main", "Over", "Down", "Disabled"}) {
            const std::string name = ini_.GetString(screen, state, "");
            EXPECT_EQ(Picture("skins/" + name).size(), kMainWindow) << screen << "/" << state << " = " << name;
        }
    }
    const std::string mask = ini_.GetString("MOUSESCREEN", "Mask", "");
    EXPECT_EQ(Picture("skins/" + mask).size(), kMainWindow) << mask;
}

// Every key of the listed sections is checked, not only the manifest's entries. Requiring more
// than 150 non-empty rectangles catches a layout file that loaded with few or no keys.
TEST_P(LayoutFile, EveryMainWindowRectangleLiesInsideTheWindow) {
    const QRect window(QPoint(0, 0), kMainWindow);
    int seen = 0;
    for (const std::string& section : MainSections()) {
        for (const std::string& key : ini_.Keys(section)) {
            const std::string value = ini_.GetString(section, key, "");
            const QRect r = ToRect(skin::ParseLayoutItem(value).rect);
            if (r.isEmpty()) {
                // A key that names another key, or an unused entry.
                EXPECT_TRUE(window.contains(r.topLeft())) << section << "/" << key << " = " << value;
                continue;
            }
            ++seen;
            EXPECT_TRUE(window.contains(r)) << section << "/" << key << " = " << value;
        }
    }
    EXPECT_GT(seen, 150);
}

// Entries are paired per page: all Always entries plus that page's own. Overlapping pairs are
// excused when either is a Backdrop, when both share a group, or when an Area wholly contains the
// other. Always-with-Always overlaps are therefore reported once on each of the three pages.
TEST_P(LayoutFile, MainWindowEntriesShownTogetherDoNotOverlap) {
    struct Box {
        const Placed* placed;
        QRect rect;
    };
    std::vector<Box> boxes;
    for (const Placed& p : MainWindowEntries()) {
        const auto value = ini_.Find(p.section, p.key);
        ASSERT_TRUE(value.has_value()) << Name(p);
        const QRect r = ToRect(skin::ParseLayoutItem(*value).rect);
        ASSERT_FALSE(r.isEmpty()) << Name(p);
        // The margin grows the rectangle on all four sides: 10,10 100x50 with margin 4 becomes 6,6
        // 108x58.
        boxes.push_back({&p, r.adjusted(-p.margin, -p.margin, p.margin, p.margin)});
    }
    for (const Shown page : {Shown::ButtonsPage, Shown::PerformancePage, Shown::LightingPage}) {
        std::vector<const Box*> shown;
        for (const Box& b : boxes)
            if (b.placed->shown == Shown::Always || b.placed->shown == page) shown.push_back(&b);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const Box& a = *shown[i];
                const Box& b = *shown[j];
                if (!a.rect.intersects(b.rect)) continue;
                if (a.placed->role == Role::Backdrop || b.placed->role == Role::Backdrop) continue;
                if (!a.placed->alternative.empty() && a.placed->alternative == b.placed->alternative) continue;
                const bool nested = (a.placed->role == Role::Area && a.rect.contains(b.rect)) ||
                                    (b.placed->role == Role::Area && b.rect.contains(a.rect));
                EXPECT_TRUE(nested) << Name(*a.placed) << " and " << Name(*b.placed) << " overlap on page "
                                    << static_cast<int>(page);
            }
        }
    }
}

// Slot n's name label is key 11+n of SYNC, so slot 2 uses "13". The edit grows 2 pixels up and 2
// down, and must miss every always-shown entry except that label, margins included.
TEST_P(LayoutFile, RenameEditCoversOnlyItsOwnNameLabel) {
    // Renaming in place shows an edit over the slot's name label, grown by
    // 2 pixels at the top and the bottom; the label is hidden meanwhile.
    const QRect window(QPoint(0, 0), kMainWindow);
    for (int slot = 0; slot < 6; ++slot) {
        const std::string own = std::to_string(11 + slot);
        const QRect edit = ToRect(skin::ParseLayoutItem(ini_.GetString("SYNC", own, "")).rect).adjusted(0, -2, 0, 2);
        EXPECT_TRUE(window.contains(edit)) << "slot " << slot;
        for (const Placed& p : MainWindowEntries()) {
            if (p.shown != Shown::Always || (p.section == "SYNC" && p.key == own)) continue;
            const QRect r = ToRect(skin::ParseLayoutItem(ini_.GetString(p.section, p.key, "")).rect)
                                .adjusted(-p.margin, -p.margin, p.margin, p.margin);
            EXPECT_FALSE(edit.intersects(r)) << "rename edit of slot " << slot << " covers " << Name(p);
        }
    }
}

// Each caption needs its text advance plus 4 pixels on each side. A 100-pixel-wide button
// therefore fits text up to 92 pixels, and the font's line height must not exceed the rectangle's
// height.
TEST_P(LayoutFile, FrameAndListPanelCaptionsFitTheirButtons) {
    // Captions are centred and cut with an ellipsis when too wide; each must
    // fit with some room on both sides, in the skin font the window uses.
    struct Caption {
        const char* section;
        const char* key;
        int height, weight;
    };
    const QString face = QString::fromStdString(ini_.GetString("GLOBAL", "FONT", ""));
    const int room = 4;
    for (const Caption& c : {Caption{"MAIN", "1", 21, 400}, Caption{"MAIN", "7", 18, 400}, Caption{"MAIN", "8", 18, 400},
                             Caption{"MAIN", "9", 18, 400}, Caption{"MAIN", "10", 18, 400}, Caption{"MAIN", "11", 18, 400},
                             Caption{"MAIN", "12", 18, 400}, Caption{"MAIN", "13", 18, 400}, Caption{"MAIN", "20", 18, 400},
                             Caption{"SYNC", "7", 18, 400}, Caption{"SYNC", "8", 18, 400},
                             Caption{"ADVANCE", "9", 21, 700}, Caption{"ADVANCE", "10", 21, 400},
                             Caption{"ADVANCE", "3", 18, 400}, Caption{"ADVANCE", "4", 18, 400},
                             Caption{"ADVANCE", "5", 18, 400}, Caption{"ADVANCE", "6", 18, 400},
                             Caption{"ADVANCE", "7", 18, 400}}) {
        const skin::LayoutItem item = skin::ParseLayoutItem(ini_.GetString(c.section, c.key, ""));
        QFont font(face);
        font.setPixelSize(c.height);
        font.setWeight(static_cast<QFont::Weight>(c.weight));
        const QFontMetrics metrics(font);
        const QString text = QString::fromStdString(item.text);
        EXPECT_LE(metrics.horizontalAdvance(text) + 2 * room, item.rect.Width())
            << c.section << "/" << c.key << " \"" << item.text << "\" is " << metrics.horizontalAdvance(text)
            << " pixels wide";
        EXPECT_LE(metrics.height(), item.rect.Height()) << c.section << "/" << c.key;
    }
}

// The program draws its texts from its own cut of a CJK face: every text of
// the layout file must come out exactly as the full face draws it, and
// characters the cut lacks (names the user types) from the full face.
TEST_P(LayoutFile, InterfaceFontDrawsAsTheFullFace) {
    // The cut's file name is the face without spaces plus "-Regular.otf". For example, "DejaVu
    // Sans" gives fonts/DejaVuSans-Regular.otf.
    const QString face = QString::fromStdString(ini_.GetString("GLOBAL", "FONT", ""));
    const QString cut = QString::fromStdString(
        ProgramFile("fonts/" + QString(face).remove(QLatin1Char(' ')).toStdString() + "-Regular.otf"));
    // SkinFont is asked for its font only after the program folder and this language's layout file
    // are set.
    platform::SetProgramFolderForTesting(kProgramDir);
    skin::SetLayoutFile(path_);
    const QFont skinFont = skin::SkinFont(18);
    // Without a cut, the skin font must name the face alone. In builds with interface fonts, only
    // a face that does not start with "Noto Sans CJK" may lack one.
    if (!QFileInfo::exists(cut)) {
#ifdef FENNIMO_INTERFACE_FONTS
        EXPECT_FALSE(face.startsWith("Noto Sans CJK")) << "the build made no cut of " << face.toStdString();
#endif
        EXPECT_EQ(skinFont.families(), QStringList{face});  // the face alone
        return;
    }
    // With a cut, the skin font lists two families, and the full face comes second.
    ASSERT_EQ(skinFont.families().size(), 2);
    EXPECT_EQ(skinFont.families()[1], face);

    // Every character of the file, and some the interface never shows.
    std::vector<char32_t> shown;
    {
        // The file's bytes are decoded as UTF-8 into code points. Characters below 0x20, such as
        // line ends, are skipped. Each distinct character is kept once, in order of first
        // appearance.
        std::ifstream in(path_, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char32_t c : QString::fromStdString(bytes).toUcs4())
            if (c >= 0x20 && std::find(shown.begin(), shown.end(), c) == shown.end()) shown.push_back(c);
    }
    // Code points the cut must not contain. Drawing them tests that text the user types falls back
    // to the full face.
    const std::vector<char32_t> others = {0x9F98, 0x5B80, 0x00E9, 0x03A9, 0x0416};
    const QRawFont raw(cut, 18);
    ASSERT_TRUE(raw.isValid()) << cut.toStdString();
    for (const char32_t c : shown) EXPECT_TRUE(raw.supportsCharacter(c)) << "U+" << std::hex << unsigned(c);
    for (const char32_t c : others) EXPECT_FALSE(raw.supportsCharacter(c)) << "U+" << std::hex << unsigned(c);

    // Draws white text on black into an RGB32 image: advance plus 8 pixels wide, 32 high, starting
    // at x 4 on baseline 24. Both fonts go through the same function, so any difference in glyphs
    // or advances shows up as differing pixels.
    const auto draw = [](const QFont& font, const QString& text) {
        QImage image(QFontMetrics(font).horizontalAdvance(text) + 8, 32, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPoint(4, 24), text);
        return image;
    };
    std::vector<char32_t> all = shown;
    all.insert(all.end(), others.begin(), others.end());
    // Regular and bold are checked separately, since the cut must draw each weight as the full
    // face does.
    for (const int weight : {400, 700}) {
        QFont full(face);
        full.setStyleHint(QFont::SansSerif);
        full.setPixelSize(18);
        full.setWeight(static_cast<QFont::Weight>(weight));
        const QFont own = skin::SkinFont(18, weight);
        // Text is drawn 24 characters per line; 50 characters give lines of 24, 24 and 2.
        for (std::size_t i = 0; i < all.size(); i += 24) {
            const std::size_t n = std::min<std::size_t>(24, all.size() - i);
            const QString line = QString::fromUcs4(all.data() + i, static_cast<qsizetype>(n));
            const QImage expected = draw(full, line), got = draw(own, line);
            // The sizes differ whenever total advances differ, so comparing them first gives a
            // clearer message than a pixel mismatch.
            EXPECT_EQ(got.size(), expected.size()) << weight << " \"" << line.toStdString() << "\"";
            EXPECT_TRUE(got == expected) << weight << " \"" << line.toStdString() << "\"";
        }
    }
}

// Test names come from characters 5 and 6 of the file name, so "skin_En.ini" becomes "En". Each
// file must differ in those two characters to keep the names unique.
INSTANTIATE_TEST_SUITE_P(Languages, LayoutFile,
                         ::testing::Values(Language{"skin_En.ini", "DejaVu Sans"},
                                           Language{"skin_Cz.ini", "Noto Sans CJK TC"},
                                           Language{"skin_Cs.ini", "Noto Sans CJK SC"}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(5, 2);
                         });

// ---- Pictures the code names -----------------------------------------------------------

TEST(SkinPictures, FixedPicturesExistAndDecode) {
    // The extension decides the check. An SVG's first line must contain "<svg"; a ".argb32" file
    // must match its PNG byte for byte; anything else must decode. The length guards keep substr
    // from starting before the beginning of a short name.
    for (const std::string& file : TheManifest().files) {
        if (file.size() > 4 && file.substr(file.size() - 4) == ".svg") {
            std::ifstream svg(ProgramFile(file));
            std::string head;
            std::getline(svg, head);
            EXPECT_NE(head.find("<svg"), std::string::npos) << file;
            continue;
        }
        if (file.size() > 7 && file.substr(file.size() - 7) == ".argb32") {
            // The tray icon's raw pictures: the pixels of the PNG of the
            // same name, straight alpha, bytes A R G B.
            const std::string png = file.substr(0, file.size() - 7) + ".png";
            const QImage picture = Picture(png).convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(picture.isNull()) << png;
            std::string expected;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb p = picture.pixel(x, y);
                    // Rows run top to bottom and pixels left to right, with four bytes each, alpha
                    // first. Format_ARGB32 keeps alpha straight, not premultiplied. A 16 x 16
                    // picture gives 1024 bytes.
                    expected += {char(qAlpha(p)), char(qRed(p)), char(qGreen(p)), char(qBlue(p))};
                }
            std::ifstream raw(ProgramFile(file), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.size(), expected.size()) << file;
            // The comparison is a plain boolean so that a failure does not print both long byte
            // strings.
            EXPECT_TRUE(bytes == expected) << file;
            continue;
        }
        EXPECT_FALSE(Picture(file).isNull()) << file;
    }
}

// Every drawn picture has its double-size file of exactly twice its size,
// and the colour picture in it repeats each plain pixel (a pick at a layout
// point reads the same colour at either size). Masks, the value tip's flat
// fill and the user guide's picture have none: shapes are taken from the
// plain mask only.
TEST(SkinPictures, DrawnPicturesHaveDoubleSizeFiles) {
    namespace fs = std::filesystem;
    int checked = 0;
    // Every regular file under skins is visited; "@2x" files are skipped as sources. The counter
    // must pass 100, so that a missing or empty folder fails.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kProgramDir + "skins")) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name.find("@2x.") != std::string::npos) continue;
        const std::string folder = e.path().parent_path().filename().string();
        // BMP files outside the Res folder, tip.jpg and MainScreen.png must have no double-size
        // file; every other picture must have one.
        const bool single = (e.path().extension() == ".bmp" && folder != "Res") || name == "tip.jpg" ||
                            name == "MainScreen.png";
        const fs::path twice = e.path().parent_path() / (e.path().stem().string() + "@2x" + e.path().extension().string());
        SCOPED_TRACE(e.path().string());
        if (single) {
            EXPECT_FALSE(fs::exists(twice));
            continue;
        }
        // QImageReader::size reads the size from the file's header without decoding the pixels. A
        // 20 x 10 picture needs a 40 x 20 double-size file.
        const QSize plain = QImageReader(QString::fromStdString(e.path().string())).size();
        ASSERT_TRUE(plain.isValid());
        EXPECT_EQ(QImageReader(QString::fromStdString(twice.string())).size(), plain * 2);
        ++checked;
    }
    EXPECT_GT(checked, 100);

    const platform::ini::File layout = platform::ini::File::Load(kProgramDir + "Lan/skin_En.ini");
    const struct {
        const char* screen;
        const char* section;
        const char* key;
    } pickers[] = {{"LIGHTSCREEN", "LIGHT_SELRECT", "30"}, {"DPICOLOR_SCREEN", "COLOR_POS", "20"}};
    for (const auto& [screen, section, key] : pickers) {
        const std::string file = kProgramDir + "skins/" + layout.GetString(screen, "Main", "");
        const QImage plain(QString::fromStdString(file));
        // The double-size name is formed by inserting "@2x" before the last '.' of the path.
        const QImage twice(QString::fromStdString(file.substr(0, file.rfind('.')) + "@2x" + file.substr(file.rfind('.'))));
        ASSERT_FALSE(plain.isNull()) << screen;
        const skin::LayoutRect r = skin::ParseLayoutItem(layout.GetString(section, key, "")).rect;
        const QRect picker(r.left, r.top, r.Width(), r.Height());
        ASSERT_FALSE(picker.isEmpty()) << screen;
        // Every third pixel in each direction is sampled. Pixel (10,5) must equal the 2 x 2 block
        // (20,10), (21,10), (20,11) and (21,11). ASSERT stops at the first difference rather than
        // flooding the log.
        for (int y = picker.top(); y <= picker.bottom(); y += 3)
            for (int x = picker.left(); x <= picker.right(); x += 3)
                for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
                    ASSERT_EQ(twice.pixel(QPoint(x, y) * 2 + d), plain.pixel(x, y)) << screen << " " << x << "," << y;
    }
}

TEST(SkinPictures, MenuPicturesStackWholeRows) {
    // A menu picture is stretched by repeating its middle rows, so its states
    // must share one size; the shape must have that size too.
    struct Menu {
        const char* prefix;
        bool mask;
    };
    // Each menu's normal and over JPEGs must share one size, since rows are repeated to stretch
    // them. Menus flagged for a mask also need a BMP of that size.
    for (const Menu& menu : {Menu{"DPI_menu", false}, Menu{"Profile_menu", false}, Menu{"Profile_Edit_menu", true},
                             Menu{"Light_menu", false}, Menu{"function_drop down menu", false},
                             Menu{"PressureGun_menu", false}, Menu{"lan_menu", false}}) {
        const std::string base = std::string("Skins/Menu/") + menu.prefix;
        const QSize size = Picture(base + "_normal.jpg").size();
        EXPECT_FALSE(size.isEmpty()) << base;
        EXPECT_EQ(Picture(base + "_over.jpg").size(), size) << base;
        if (menu.mask) {
            EXPECT_EQ(Picture(base + ".bmp").size(), size) << base;
        }
    }
}

TEST(SkinPictures, TipShapeAndScrollbarCells) {
    const QImage tip = Picture("skins/tip.bmp");
    ASSERT_FALSE(tip.isNull());
    // Black marks inside the shape and white outside. A point at mid-width, one third down, must
    // be inside; the bottom-left pixel must be outside.
    EXPECT_EQ(tip.pixelColor(tip.width() / 2, tip.height() / 3), QColor(Qt::black)) << "the bubble is inside";
    EXPECT_EQ(tip.pixelColor(0, tip.height() - 1), QColor(Qt::white)) << "beside the pointer is outside";
    // The scrollbar skin is 9 x 3 cells; its cells are the bar's thickness
    // wide and must keep room for the thumb's 6-pixel caps.
    const QImage bar = Picture("skins/Res/215.bmp");
    ASSERT_FALSE(bar.isNull());
    // The bar picture must divide evenly into 9 columns and 3 rows. Each cell must be more than 12
    // pixels high, leaving room for two 6-pixel caps: a 39-pixel picture gives 13-pixel cells,
    // which passes.
    EXPECT_EQ(bar.width() % 9, 0);
    EXPECT_EQ(bar.height() % 3, 0);
    EXPECT_GT(bar.height() / 3, 12);
}

}  // namespace
