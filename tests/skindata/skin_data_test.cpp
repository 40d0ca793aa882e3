// Completeness of the skin: each of the three layout files holds every
// section, entry and text that a window reads (listed once in manifest.txt),
// every rectangle lies inside its window, and every picture that a layout
// file or the code names exists in the built program folder and decodes.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRect>
#include <QRegion>
#include <QString>

#include <algorithm>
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

namespace {

const std::string kProgramDir = FENNIMO_PROGRAM_DIR;
const std::string kManifest = std::string(FENNIMO_SOURCE_DIR) + "/tests/skindata/manifest.txt";

struct Entry {
    std::string section, key, window, kind;
    int line = 0;
};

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

Manifest LoadManifest() {
    Manifest m;
    std::ifstream in(kManifest);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "window") {
            std::string name, screen;
            words >> name;
            while (words >> screen) m.windows[name].push_back(screen);
        } else if (what == "mask") {
            std::string screen, from;
            words >> screen;
            if (!(words >> from)) from = screen;
            m.maskedScreens.emplace_back(screen, from);
        } else if (what == "entry") {
            Entry e;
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
            m.files.push_back(line.substr(5));
        } else {
            ADD_FAILURE() << "manifest line " << number << ": unknown record " << what;
        }
    }
    return m;
}

const Manifest& TheManifest() {
    static const Manifest m = LoadManifest();
    return m;
}

std::string ProgramFile(const std::string& relative) {
    return platform::ResolvePathCaseInsensitive(kProgramDir, relative);
}

// Decodes a picture of the program folder; a null image when it is missing or
// cannot be decoded.
QImage Picture(const std::string& relative) {
    QImageReader reader(QString::fromStdString(ProgramFile(relative)));
    return reader.read();
}

// The application is needed for the font database; QImage decoding works
// without one.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "skin_data_test";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

TEST(SkinManifest, ListsWindowsEntriesAndTexts) {
    const Manifest& m = TheManifest();
    EXPECT_EQ(m.windows.size(), 7u);
    EXPECT_GT(m.entries.size(), 200u);
    EXPECT_FALSE(m.functionTexts.empty());
    EXPECT_EQ(m.warnKinds.size(), 8u);
    EXPECT_EQ(m.trayKeys.size(), 2u);
}

// ---- Per layout file ---------------------------------------------------------------

struct Language {
    const char* file;
    const char* fontFamily;  // the family fontconfig must find
};
void PrintTo(const Language& l, std::ostream* os) { *os << l.file; }

std::string Describe(const skin::LayoutRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

class LayoutFile : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override {
        path_ = ProgramFile(std::string("Lan/") + GetParam().file);
        ini_ = platform::ini::File::Load(path_);
        ASSERT_TRUE(ini_.Exists()) << path_;
    }

    // The window size: the size of the "Main" picture of its first screen.
    QSize WindowSize(const std::string& window) const {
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
            for (const char* state : {"Main", "Over", "Down", "Disabled"}) {
                const std::string name = ini_.GetString(screen, state, "");
                ASSERT_FALSE(name.empty()) << screen << "/" << state;
                const QImage image = Picture("skins/" + name);
                EXPECT_FALSE(image.isNull()) << screen << "/" << state << " = " << name;
                EXPECT_EQ(image.size(), size) << screen << "/" << state << " = " << name;
            }
        }
    }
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
        const QRect r(item.rect.left, item.rect.top, item.rect.Width(), item.rect.Height());
        const QSize window = sizes.at(e.window);
        EXPECT_GE(r.width(), 0);
        EXPECT_GE(r.height(), 0);
        EXPECT_TRUE(r.isEmpty() ? r.x() >= 0 && r.y() >= 0 && r.x() <= window.width() && r.y() <= window.height()
                                : QRect(QPoint(0, 0), window).contains(r))
            << "rectangle " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " outside "
            << window.width() << "x" << window.height();
        const bool needsArea = e.kind != "hidden" && e.kind != "unit";
        if (needsArea) {
            EXPECT_FALSE(r.isEmpty()) << "empty rectangle";
        }
        if (e.kind == "caption" || e.kind == "unit") {
            EXPECT_FALSE(item.text.empty()) << "no text";
        }
        if (e.kind == "own") {
            ASSERT_FALSE(item.text.empty()) << "no picture base name";
            const QImage normal = Picture("skins/" + item.text + "_normal.png");
            EXPECT_EQ(normal.size(), r.size()) << item.text << "_normal.png";
            EXPECT_TRUE(normal.hasAlphaChannel()) << item.text << "_normal.png";
            for (const char* suffix : {"_over.png", "_down.png", "_disable.png"})
                EXPECT_EQ(Picture("skins/" + item.text + suffix).size(), r.size()) << item.text << suffix;
        }
        if (e.kind.rfind("picture:", 0) == 0) {
            ASSERT_FALSE(item.text.empty()) << "no picture name";
            EXPECT_FALSE(Picture(e.kind.substr(8) + item.text).isNull()) << e.kind.substr(8) << item.text;
        }
        if (e.kind.rfind("mask:", 0) == 0) {
            // The shape is applied to the control as it is: it must have the
            // control's size and leave something of it.
            const QImage mask = Picture(e.kind.substr(5));
            EXPECT_EQ(mask.size(), r.size()) << e.kind.substr(5);
            int inside = 0;
            for (int y = 0; y < mask.height(); ++y)
                for (int x = 0; x < mask.width(); ++x) inside += mask.pixelColor(x, y) != QColor(Qt::white);
            EXPECT_GT(inside, 0)
                << e.kind.substr(5) << " leaves nothing of the control";
        }
    }
}

TEST_P(LayoutFile, PageDrawingsLieInTheAreaAPageSwitchRedraws) {
    const Manifest& m = TheManifest();
    ASSERT_FALSE(m.repaintArea.isEmpty());
    for (const Entry& e : m.entries) {
        if (std::find(m.repaintedSections.begin(), m.repaintedSections.end(), e.section) == m.repaintedSections.end())
            continue;
        const auto value = ini_.Find(e.section, e.key);
        if (!value) continue;  // reported by the presence test
        const skin::LayoutRect r = skin::ParseLayoutItem(*value).rect;
        if (r.Width() == 0 && r.Height() == 0) continue;
        EXPECT_TRUE(m.repaintArea.contains(QRect(r.left, r.top, r.Width(), r.Height())))
            << e.section << "/" << e.key << " at " << Describe(r);
    }
}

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

TEST_P(LayoutFile, ValuesAndIndirectionsResolve) {
    for (const auto& [section, key] : TheManifest().values)
        EXPECT_FALSE(ini_.GetString(section, key, "").empty()) << section << "/" << key;
    for (const auto& [section, key] : TheManifest().indirect) {
        const std::string target = ini_.GetString(section, key, "");
        ASSERT_FALSE(target.empty()) << section << "/" << key;
        EXPECT_TRUE(ini_.Find(section, target).has_value()) << section << "/" << key << " names " << target;
    }
}

TEST_P(LayoutFile, NumberedTextsArePresent) {
    for (unsigned n : TheManifest().functionTexts)
        EXPECT_FALSE(ini_.GetString("FUNC_STRING", skin::FunctionTextKey(n), "").empty())
            << "function text " << n << " (key " << skin::FunctionTextKey(n) << ")";
    for (const std::string& kind : TheManifest().warnKinds)
        EXPECT_FALSE(ini_.GetString("WARN_TEXT", kind, "").empty()) << "warning " << kind;
    for (const std::string& key : TheManifest().trayKeys)
        EXPECT_FALSE(ini_.GetString("TRAY_STRING", key, "").empty()) << "tray entry " << key;
}

TEST_P(LayoutFile, FontFaceIsInstalled) {
    const std::string face = ini_.GetString("GLOBAL", "FONT", "");
    EXPECT_EQ(face, GetParam().fontFamily);
    EXPECT_TRUE(QFontDatabase::families().contains(QString::fromStdString(face)))
        << face << " is not installed (fonts-dejavu-core, fonts-noto-cjk)";
}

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
                    expected += {char(qAlpha(p)), char(qRed(p)), char(qGreen(p)), char(qBlue(p))};
                }
            std::ifstream raw(ProgramFile(file), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.size(), expected.size()) << file;
            EXPECT_TRUE(bytes == expected) << file;
            continue;
        }
        EXPECT_FALSE(Picture(file).isNull()) << file;
    }
}

TEST(SkinPictures, MenuPicturesStackWholeRows) {
    // A menu picture is stretched by repeating its middle rows, so its states
    // must share one size; the shape must have that size too.
    struct Menu {
        const char* prefix;
        bool mask;
    };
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
    EXPECT_EQ(tip.pixelColor(tip.width() / 2, tip.height() / 3), QColor(Qt::black)) << "the bubble is inside";
    EXPECT_EQ(tip.pixelColor(0, tip.height() - 1), QColor(Qt::white)) << "beside the pointer is outside";
    // The scrollbar skin is 9 x 3 cells; its cells are the bar's thickness
    // wide and must keep room for the thumb's 6-pixel caps.
    const QImage bar = Picture("skins/Res/215.bmp");
    ASSERT_FALSE(bar.isNull());
    EXPECT_EQ(bar.width() % 9, 0);
    EXPECT_EQ(bar.height() % 3, 0);
    EXPECT_GT(bar.height() / 3, 12);
}

}  // namespace
