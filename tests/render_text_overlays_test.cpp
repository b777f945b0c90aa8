// Text overlays: the drawtext filters in their order, the text files they
// read, and the three ways building the graph can fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "render/filter_escaping.h"
#include "render/filter_graph.h"
#include "render/fonts.h"
#include "render_expected_text.h"
#include "render_project_builders.h"

namespace tavelmoor {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Each test gets its own root under the temp folder, named by process id and test name. dir_
// inside it is not created here, so the graph builder must make it.
class TextOverlays : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                ("tavelmoor-overlay-test-" + std::to_string(::getpid())) / info->name();
        // Clears anything left by an earlier run with the same process id and test name.
        fs::remove_all(root_);
        dir_ = root_ / "job";
    }
    void TearDown() override { fs::remove_all(root_); }

    // The whole file as bytes; a missing file reads as an empty string.
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The drawtext filters of a graph, in their order.
    static std::vector<std::string> drawtext_filters(const std::string& graph) {
        std::vector<std::string> found;
        std::size_t start = 0;
        // The <= bound lets the last piece be checked: the text after the final ';', or the whole
        // text when there is none. start then ends at size + 1.
        while (start <= graph.size()) {
            std::size_t semi = graph.find(';', start);
            if (semi == std::string::npos) semi = graph.size();
            const std::string filter = graph.substr(start, semi - start);
            if (filter.find("]drawtext=") != std::string::npos) found.push_back(filter);
            start = semi + 1;
        }
        return found;
    }

    fs::path root_;
    fs::path dir_;
};

// Builds the expected text of one drawtext filter. The text is centred on (x, y), given as
// fractions of the frame. expansion=none makes FFmpeg draw the file's text literally, so "%" and
// "{pts}" stay as written.
std::string drawtext(const std::string& input, FontRole font, const std::string& file, const std::string& x,
                     const std::string& y, const std::string& size, const std::string& color,
                     const std::string& alpha, const std::string& enable, const std::string& label) {
    return "[" + input + "]drawtext=fontfile=" + font_file_for_role(font) + ":textfile=" + file +
           ":expansion=none:x=(w*" + x + ")-(text_w/2):y=(h*" + y + ")-(text_h/2):fontsize=" + size +
           ":fontcolor=" + color + ":alpha=" + alpha + ":enable=" + enable + "[" + label + "]";
}

// A clip on the timeline from 2 to 5 carries an overlay from 0 to 3 of its own time. The text is
// enabled from 2 to 5, fading in over 0.3 s after 2 and out over 0.3 s before 5. The last
// drawtext's label becomes the graph's video output.
TEST_F(TextOverlays, WorkedExample) {
    TextOverlay ov = overlay("ov1", "Hallo", 0, 3);
    ov.y = 0.85;
    const VideoProject p = project(320, 240, {asset("a", "a.mp4")},
                                   {video_track(0, {with_overlays(clip("a", 2, 5), {ov})})});
    const auto graph = build_filter_graph(p, dir_);
    ASSERT_TRUE(graph) << graph.error();
    const std::string file = (dir_ / "ov1.txt").string();
    const std::string expected_filters = join_filters(
        {video_clip("0", "90", "t0_clip_1"), transparent("2", "t0_gap_2"),
         video_join("t0_gap_2", "t0_clip_1", "t0_merge_3"), canvas("5"),
         stack("base_canvas", "t0_merge_3", "5", "composite_0"),
         drawtext("composite_0", FontRole::regular, file, "0.5", "0.85", "48", "#ffffff",
                  "if(lt(t\\,2+0.3)\\,(t-2)/0.3\\,if(gt(t\\,5-0.3)\\,(5-t)/0.3\\,1))", "between(t\\,2\\,5)",
                  "text_1"),
         silence("240000", "silence_master")});
    EXPECT_EQ(graph->filter_complex, expected_filters);
    EXPECT_EQ(graph->video_label, "text_1");
    EXPECT_EQ(read(dir_ / "ov1.txt"), "Hallo");
}

// Drawing order follows track index, then clip storage order, then overlay order, whatever the
// start times. Track 0 comes before track 1 though stored after it, and "later" comes before
// "earlier". Each filter reads the label the one before wrote, text_1 to text_4.
TEST_F(TextOverlays, OrderFontsFadesAndColourEscaping) {
    TextOverlay mono = overlay("m", "mono", 1, 2);
    mono.fontFamily = "Consolas Bold";
    mono.fadeInSeconds = 0;
    // Fades of zero or less become 0.001 s, as the expected alpha of "m" shows.
    mono.fadeOutSeconds = -1;
    // Its start 4 + 3 = 7 lies after its end 4 + 1 = 5, so between(t,7,5) never holds. The
    // negative x, zero size and colour are kept, with the colour's colon escaped.
    TextOverlay bold = overlay("b", "bold", 3, 1);  // starts after it ends: never shown
    bold.fontFamily = "Arial Bold";
    bold.color = "red:0.5";
    bold.x = -0.25;
    bold.fontSize = 0;
    TextOverlay upper = overlay("u", "top", 0, 1);
    upper.fontFamily = "Arial Black";
    // Stored first but starting later: still drawn first.
    const Clip later = with_overlays(clip("a", 4, 6), {mono, bold});
    const Clip earlier = with_overlays(clip("a", 0, 2), {overlay("e", "early", 0, 1)});
    const VideoProject p = project(
        320, 240, {asset("a", "a.mp4")},
        {video_track(1, {with_overlays(clip("a", 0, 6), {upper})}), video_track(0, {later, earlier}),
         audio_track(0, {with_overlays(clip("a", 0, 6), {overlay("audio-ov", "never", 0, 1)})})});
    const auto graph = build_filter_graph(p, dir_);
    ASSERT_TRUE(graph) << graph.error();
    const std::string d = dir_.string() + "/";
    const std::vector<std::string> expected = {
        drawtext("composite_1", FontRole::monospace, d + "m.txt", "0.5", "0.5", "48", "#ffffff",
                 "if(lt(t\\,5+0.001)\\,(t-5)/0.001\\,if(gt(t\\,6-0.001)\\,(6-t)/0.001\\,1))", "between(t\\,5\\,6)",
                 "text_1"),
        drawtext("text_1", FontRole::bold, d + "b.txt", "-0.25", "0.5", "0", "red\\\\:0.5",
                 "if(lt(t\\,7+0.3)\\,(t-7)/0.3\\,if(gt(t\\,5-0.3)\\,(5-t)/0.3\\,1))", "between(t\\,7\\,5)",
                 "text_2"),
        drawtext("text_2", FontRole::regular, d + "e.txt", "0.5", "0.5", "48", "#ffffff",
                 "if(lt(t\\,0+0.3)\\,(t-0)/0.3\\,if(gt(t\\,1-0.3)\\,(1-t)/0.3\\,1))", "between(t\\,0\\,1)",
                 "text_3"),
        drawtext("text_3", FontRole::regular, d + "u.txt", "0.5", "0.5", "48", "#ffffff",
                 "if(lt(t\\,0+0.3)\\,(t-0)/0.3\\,if(gt(t\\,1-0.3)\\,(1-t)/0.3\\,1))", "between(t\\,0\\,1)",
                 "text_4"),
    };
    EXPECT_EQ(drawtext_filters(graph->filter_complex), expected);
    EXPECT_EQ(graph->video_label, "text_4");
    EXPECT_EQ(read(dir_ / "b.txt"), "bold");
    // Overlays on an audio track get neither a text file nor a filter.
    EXPECT_FALSE(fs::exists(dir_ / "audio-ov.txt"));
}

// Two overlays with id "same" share same.txt. The file holds the later text, and both filters name
// it.
TEST_F(TextOverlays, FilesHoldTheExactTextAndShareAnId) {
    // Percent signs, braces, quotes, a backslash, the graph's separators, a newline and UTF-8
    // bytes must reach the file unchanged.
    const std::string tricky = "100 % {pts} 'q' \"dq\" \\ : ; , [x] =\nZeile 2 \xC3\xBC\xE2\x82\xAC";
    const VideoProject p = project(
        320, 240, {asset("a", "a.mp4")},
        {video_track(0, {with_overlays(clip("a", 0, 2), {overlay("same", "first", 0, 1), overlay("tricky", tricky, 0, 1),
                                                        overlay("empty", "", 0, 1), overlay("same", "second", 1, 2)})})});
    const auto graph = build_filter_graph(p, dir_);
    ASSERT_TRUE(graph) << graph.error();
    EXPECT_EQ(read(dir_ / "same.txt"), "second");
    EXPECT_EQ(read(dir_ / "tricky.txt"), tricky);
    // An empty text still gets its file, of size zero.
    EXPECT_TRUE(fs::exists(dir_ / "empty.txt"));
    EXPECT_EQ(fs::file_size(dir_ / "empty.txt"), 0u);
    const auto filters = drawtext_filters(graph->filter_complex);
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_NE(filters[0].find(":textfile=" + dir_.string() + "/same.txt:"), std::string::npos);
    EXPECT_NE(filters[3].find(":textfile=" + dir_.string() + "/same.txt:"), std::string::npos);
}

TEST_F(TextOverlays, FolderIsMadeWithoutOverlaysAndItsPathIsEscaped) {
    // The folder name holds a quote, brackets, comma, semicolon and colon. The builder creates the
    // nested folders and writes the path into the graph through escape_path_value.
    const fs::path odd = root_ / "it's [a],b;c" / "job:1";
    const auto graph = build_filter_graph(
        project(320, 240, {asset("a", "a.mp4")}, {video_track(0, {with_overlays(clip("a", 0, 1), {overlay("o", "x", 0, 1)})})}),
        odd);
    ASSERT_TRUE(graph) << graph.error();
    EXPECT_EQ(read(odd / "o.txt"), "x");
    EXPECT_NE(graph->filter_complex.find(":textfile=" + escape_path_value((odd / "o.txt").string()) + ":"),
              std::string::npos);

    // With no video track and no overlay, the folder is still made and left empty, and the output
    // is the bare canvas.
    const auto without = build_filter_graph(project(320, 240, {}, {audio_track(0, {})}), dir_);
    ASSERT_TRUE(without) << without.error();
    EXPECT_TRUE(fs::is_directory(dir_));
    EXPECT_EQ(without->video_label, "base_canvas");
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(TextOverlays, Failures) {
    fs::create_directories(root_);
    std::ofstream(root_ / "a-file") << "x";
    const auto with_ids = [](std::vector<std::string> ids) {
        std::vector<TextOverlay> overlays;
        for (const std::string& id : ids) overlays.push_back(overlay(id, "text of " + id, 0, 1));
        return project(320, 240, {asset("a", "a.mp4")}, {video_track(0, {with_overlays(clip("a", 0, 1), overlays)})});
    };

    // No folder can be made under a regular file, and the message ends with the reason.
    const auto no_folder = build_filter_graph(with_ids({"ok"}), root_ / "a-file" / "job");
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error(), "failed to create drawtext overlay text directory: Not a directory");

    // A folder named blocked.txt makes that one write fail. Files are written in overlay order and
    // writing stops at the failure, so before.txt exists and after.txt does not.
    fs::create_directories(dir_ / "blocked.txt");
    const auto not_writable = build_filter_graph(with_ids({"before", "blocked", "after"}), dir_);
    ASSERT_FALSE(not_writable);
    EXPECT_EQ(not_writable.error(), "failed to write drawtext overlay text file: Is a directory");
    EXPECT_EQ(read(dir_ / "before.txt"), "text of before");
    EXPECT_FALSE(fs::exists(dir_ / "after.txt"));

    // The ids tried are empty, a dot, a parent step, either kind of separator, a drive prefix and
    // an embedded NUL, kept by giving the string's length. Each is refused by name, after the
    // overlay before it is written and before the one after.
    for (const std::string& id : std::vector<std::string>{"", ".", "..", "../escape", "a/b", "a\\b", "C:x", std::string("nul\0l", 5)}) {
        SCOPED_TRACE(id);
        const auto refused = build_filter_graph(with_ids({"kept", id, "later"}), dir_);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "text overlay id is not a plain file name: \"" + id + "\"");
        EXPECT_TRUE(fs::exists(dir_ / "kept.txt"));
        EXPECT_FALSE(fs::exists(dir_ / "later.txt"));
    }
    // The parent-step id wrote nothing outside the job folder.
    EXPECT_FALSE(fs::exists(root_ / "escape.txt"));
}

}  // namespace
}  // namespace tavelmoor
