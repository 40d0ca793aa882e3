// The layout entry syntax "label,x,y,width,height,text,flag" and its two
// parsed forms.
#include <gtest/gtest.h>

#include <string>

#include "skin/layout_entry.h"

namespace {

using skin::LayoutRect;

struct EntryCase {
    const char* name;
    std::string entry;
    std::string label;
    LayoutRect rect;
    std::string text;
    bool flag;
};

// clang-format off
const EntryCase kEntries[] = {
    {"SevenFieldsFlagged", "Sel,10,20,30,40,Hello,TRUE", "Sel", {10, 20, 40, 60}, "Hello", true},
    {"SevenFieldsFalse", "Sel,10,20,30,40,Hello,FALSE", "Sel", {10, 20, 40, 60}, "Hello", false},
    {"SevenFieldsEmptyFlag", "Sel,10,20,30,40,Hello,", "Sel", {10, 20, 40, 60}, "Hello", false},
    // Six fields: the text is the field before the last comma, the height.
    {"SixFields", "Sel,10,20,30,40,Hello", "Sel", {10, 20, 40, 60}, "40", false},
    {"SixFieldsLetters", "a,1,2,3,4,b", "a", {1, 2, 4, 6}, "4", false},
    // Missing integers stay 0: the height of "Btn,1,2,3" counts as 0.
    {"FourFields", "Btn,1,2,3", "Btn", {1, 2, 4, 2}, "2", false},
    // Without a comma there is no label; the whole value is the rest.
    {"LabelOnly", "Sel", "", {0, 0, 0, 0}, "", false},
    {"Empty", "", "", {0, 0, 0, 0}, "", false},
    {"NegativeAndSigned", "n,-5,+7,10,-3,t,0", "n", {-5, 7, 5, 4}, "t", false},
    // scanf's %d skips leading blanks but a blank before a comma ends the read.
    {"BlanksBeforeNumbers", "b, 1, 2, 3, 4,t,0", "b", {1, 2, 4, 6}, "t", false},
    {"BlankBeforeComma", "b,1 ,2,3,4,t,0", "b", {1, 0, 1, 0}, "t", false},
    {"NonNumericStops", "b,1,x,3,4,t,0", "b", {1, 0, 1, 0}, "t", false},
    // "TRUE" anywhere after the first comma, exact case, no word boundary.
    {"TrueInsideText", "b,1,2,3,4,UNTRUE,0", "b", {1, 2, 4, 6}, "UNTRUE", true},
    {"TrueInLabelOnly", "TRUE,1,2,3,4,t,0", "TRUE", {1, 2, 4, 6}, "t", false},
    {"LowerCaseTrue", "b,1,2,3,4,t,true", "b", {1, 2, 4, 6}, "t", false},
    {"LabelOnlyTrue", "TRUE", "", {0, 0, 0, 0}, "", true},
    // A text with commas of its own: only the last two commas count.
    {"ExtraFields", "b,1,2,3,4,x,y,z", "b", {1, 2, 4, 6}, "y", false},
    {"EmptyText", "b,1,2,3,4,,TRUE", "b", {1, 2, 4, 6}, "", true},
    // The sums wrap like 32-bit integers instead of overflowing.
    {"WrappingSum", "w,2147483647,0,1,0,t,0", "w", {2147483647, 0, -2147483647 - 1, 0}, "t", false},
    {"Utf8Text", "标签,1,2,3,4,配置文件,0", "标签", {1, 2, 4, 6}, "配置文件", false},
};
// clang-format on

class EntryParse : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryParse, ItemAndBoxAgree) {
    const EntryCase& c = GetParam();
    const skin::LayoutItem item = skin::ParseLayoutItem(c.entry);
    EXPECT_EQ(item.label, c.label);
    EXPECT_EQ(item.rect, c.rect);
    EXPECT_EQ(item.text, c.text);
    EXPECT_EQ(item.flag, c.flag);

    const skin::LayoutBox box = skin::ParseLayoutBox(c.entry);
    EXPECT_EQ(box.rect, c.rect);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.flag, c.flag);
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryParse, ::testing::ValuesIn(kEntries),
                         [](const auto& info) { return std::string(info.param.name); });

// The record keeps at most 39 UTF-16 units of the label and 99 of the text,
// cut at a character boundary; the box keeps the whole text.
TEST(EntryParse, FixedFieldsCutAtCharacterBoundaries) {
    const std::string longLabel(60, 'L');
    const std::string longText(150, 'T');
    const skin::LayoutItem item = skin::ParseLayoutItem(longLabel + ",1,2,3,4," + longText + ",0");
    EXPECT_EQ(item.label, std::string(39, 'L'));
    EXPECT_EQ(item.text, std::string(99, 'T'));
    EXPECT_EQ(skin::ParseLayoutBox(longLabel + ",1,2,3,4," + longText + ",0").text, longText);

    // U+1F600 takes two UTF-16 units: 38 'a' + one emoji = 40 units, so the
    // emoji does not fit and must not be split.
    const std::string emoji = "\xF0\x9F\x98\x80";
    const skin::LayoutItem cut = skin::ParseLayoutItem(std::string(38, 'a') + emoji + ",1,2,3,4,t,0");
    EXPECT_EQ(cut.label, std::string(38, 'a'));
    const skin::LayoutItem fits = skin::ParseLayoutItem(std::string(37, 'a') + emoji + ",1,2,3,4,t,0");
    EXPECT_EQ(fits.label, std::string(37, 'a') + emoji);
}

TEST(LineBreaks, EscapedPairBecomesBlankAndLineBreak) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"A text\\r\\nsecond line", "A text \r\nsecond line"},
        {"\\r\\n", " \r\n"},
        {"a\\r\\n\\r\\nb", "a \r\n \r\nb"},
        {"no break", "no break"},
        // Only the exact four characters count.
        {"a\\nb\\r", "a\\nb\\r"},
        {"a\\r\\", "a\\r\\"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(skin::ExpandLineBreaks(c.in), c.out) << c.in;
}

}  // namespace
