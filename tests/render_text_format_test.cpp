// How values are written into the graph text: numbers, templates, escaping
// and the choice of font by family.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <limits>
#include <string>

#include "render/filter_escaping.h"
#include "render/filter_template.h"
#include "render/fonts.h"
#include "render/number_format.h"

namespace tavelmoor {
namespace {

// Each value gets the shortest digits that read back to it, in plain decimal. 0.1 + 0.2 keeps all
// seventeen digits and 1e21 is written as 22 digits. -0 keeps its sign, and infinities, an
// overflowing sum included, read "inf" or "-inf".
TEST(NumberFormat, ShortestRoundTripWithoutExponent) {
    struct Case {
        double value;
        std::string expected;
    };
    const Case cases[] = {
        {5, "5"},
        {0, "0"},
        {-0.0, "-0"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1000000000000000000000"},
        {1e-7, "0.0000001"},
        {6500, "6500"},
        {1.5, "1.5"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::max() + std::numeric_limits<double>::max(), "inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_number(c.value), c.expected) << c.expected;

    // The largest double, written in full, has 309 digits with no point, sign or exponent.
    const std::string largest = format_number(std::numeric_limits<double>::max());
    EXPECT_EQ(largest.size(), 309u);
    EXPECT_EQ(largest.find_first_not_of("0123456789"), std::string::npos);
    // The smallest subnormal comes out as a long fraction ending in 5. from_chars must read it
    // back to the same value, so no digit needed for the value was dropped.
    const std::string smallest = format_number(std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(smallest.substr(0, 2), "0.");
    EXPECT_EQ(smallest.back(), '5');
    double read_back = 0;
    std::from_chars(smallest.data(), smallest.data() + smallest.size(), read_back);
    EXPECT_EQ(read_back, std::numeric_limits<double>::denorm_min());
}

TEST(NumberFormat, CountsInPlainDecimal) {
    EXPECT_EQ(format_count(0), "0");
    EXPECT_EQ(format_count(1920), "1920");
    // The largest 32-bit unsigned value prints in full.
    EXPECT_EQ(format_count(4294967295u), "4294967295");
}

// A bare "{}" takes the value after the last one used, numbered or not. In
// "scale={}:{},pad={1}:{}" the placeholders take 0, 1, then {1}, and the last bare one goes on to
// 2, giving "scale=a:b,pad=b:c".
TEST(FilterTemplate, BarePlaceholdersFollowTheLastNumberedOne) {
    struct Case {
        std::string pattern;
        std::string expected;
    };
    const Case cases[] = {
        {"{}-{}-{}", "a-b-c"},
        {"scale={}:{},pad={1}:{}", "scale=a:b,pad=b:c"},
        {"if(lt(t,{}+{}),(t-{0})/{},if(gt(t,{}-{}),({2}-t)/{},1))",
         "if(lt(t,a+b),(t-a)/b,if(gt(t,c-d),(c-t)/d,1))"},
        {"no placeholders", "no placeholders"},
        {"[{}]", "[a]"},
    };
    for (const Case& c : cases) EXPECT_EQ(fill_template(c.pattern, {"a", "b", "c", "d"}), c.expected) << c.pattern;
}

TEST(FilterEscaping, ExpressionsPathsAndColours) {
    EXPECT_EQ(escape_expression("between(t,2,5)"), "between(t\\,2\\,5)");
    // Backslashes become slashes and the drive colon gets two backslashes. A POSIX path without
    // special characters is unchanged.
    EXPECT_EQ(escape_path_value("D:\\exports\\job\\ov1.txt"), "D\\\\:/exports/job/ov1.txt");
    EXPECT_EQ(escape_path_value("C:/Windows/Fonts/arial.ttf"), "C\\\\:/Windows/Fonts/arial.ttf");
    EXPECT_EQ(escape_path_value("/tmp/tavelmoor-videoeditor/job/ov1.txt"), "/tmp/tavelmoor-videoeditor/job/ov1.txt");
    // Characters that would end the option or the filter are escaped for
    // both levels, as the colour is.
    EXPECT_EQ(escape_path_value("/tmp/a'b[c],d;e"), "/tmp/a\\\\\\'b\\[c\\]\\,d\\;e");
    EXPECT_EQ(escape_option_value("#ffffff"), "#ffffff");
    // A colon must be escaped at both the option and the graph level, so it gets two backslashes
    // and a backslash gets four. Brackets, comma and semicolon end only the filter and get one.
    EXPECT_EQ(escape_option_value("a:b"), "a\\\\:b");
    EXPECT_EQ(escape_option_value("a\\b"), "a\\\\\\\\b");
    EXPECT_EQ(escape_option_value("it's"), "it\\\\\\'s");
    EXPECT_EQ(escape_option_value("[x],y;z"), "\\[x\\]\\,y\\;z");
}

// The family is lower-cased before matching. A monospace name wins over "bold" in the same family,
// and "Black" does not count as bold.
TEST(Fonts, RoleByFamilyAfterLowerCasing) {
    struct Case {
        std::string family;
        FontRole role;
    };
    const Case cases[] = {
        {"Monospace", FontRole::monospace}, {"Consolas Bold", FontRole::monospace},
        {"Courier Bold", FontRole::monospace}, {"JetBrains MONO", FontRole::monospace},
        {"Arial Bold", FontRole::bold},     {"BOLD", FontRole::bold},
        {"Arial Black", FontRole::regular}, {"Inter", FontRole::regular},
        {"", FontRole::regular},
    };
    for (const Case& c : cases) EXPECT_EQ(font_role_for_family(c.family), c.role) << c.family;
}

// Needs the font files installed; the found file's name must appear in the space-separated list.
TEST(Fonts, RolesResolveToInstalledStandInFaces) {
    struct Case {
        FontRole role;
        std::string file_names;  // any of these
    };
    const Case cases[] = {
        {FontRole::regular, "LiberationSans-Regular.ttf"},
        {FontRole::bold, "LiberationSans-Bold.ttf"},
        {FontRole::monospace, "LiberationMono-Regular.ttf DejaVuSansMono.ttf"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = font_file_for_role(c.role);
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
        EXPECT_NE(c.file_names.find(file.filename().string()), std::string::npos) << file;
    }
}

}  // namespace
}  // namespace tavelmoor
