// Which clips share one input: clips that follow each other on a track from
// one file, treated alike and with no gap or fade between them, are read
// from one clip list; the list's pieces begin on the grid and pieces that
// continue each other in the file are one. Everything else stays one input
// per clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "render/filter_graph.h"
#include "render_project_builders.h"

namespace tavelmoor {
namespace {

using namespace testing;

namespace fs = std::filesystem;

fs::path folder() { return fs::temp_directory_path() / ("tavelmoor-runs-test-" + std::to_string(::getpid())); }

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file starts its timestamps at 2 s, so in-points are sourceIn + 2.
std::optional<double> starts_at_two(const std::string&) { return 2.0; }

std::string piece(const std::string& path, const std::string& in, const std::string& out, const std::string& duration) {
    return "file '" + path + "'\ninpoint " + in + "us\noutpoint " + out + "us\nduration " + duration + "us\n";
}

struct Case {
    std::string name;
    std::vector<Clip> clips;
    // The clip lists written, in input order; empty when every clip is an
    // input of its own.
    std::vector<std::string> lists;
    std::size_t inputs = 0;
};

// An empty regular file in the test's folder: the graph reads no media, but
// only a file that can be opened again and again goes into a list.
std::string media_file(const std::string& name) {
    fs::create_directories(folder());
    const fs::path path = folder() / name;
    std::ofstream(path).put('\0');
    return path.string();
}

TEST(ClipRuns, WhichClipsShareAnInputAndTheirPieces) {
    const std::string a = (folder() / "a.mp4").string();
    const std::string header = "ffconcat version 1.0\n";
    ColorCorrection warmer;
    warmer.whiteBalanceKelvinShift = 500;
    Clip graded = clip("a", 1, 2, 5, 6);
    graded.colorCorrection = warmer;
    const std::vector<Case> cases = {
        {"reversed pieces, each from its own grid start",
         {clip("a", 0, 1, 9, 10), clip("a", 1, 2, 5, 6), clip("a", 2, 2.77, 0, 0.77)},
         {header + piece(a, "11000000", "12000000", "1000000") + piece(a, "7000000", "8000000", "1000000") +
          piece(a, "2000000", "2766667", "766667")},
         1},
        {"pieces that continue each other in the file are one",
         {clip("a", 0, 1, 3, 4), clip("a", 1, 2.5, 4, 5.5), clip("a", 2.5, 3, 0, 0.5)},
         {header + piece(a, "5000000", "7500000", "2500000") + piece(a, "2000000", "2500000", "500000")},
         1},
        {"a gap, a fade or another look starts a new run",
         {clip("a", 0, 1, 0, 1), clip("a", 1.5, 2, 0, 0.5), with_transition(clip("a", 2, 3, 0, 1), 0.5),
          clip("a", 3, 4, 1, 2)},
         {header + piece(a, "2000000", "4000000", "2000000")},
         3},
        {"a different colour correction", {clip("a", 0, 1, 5, 6), graded}, {}, 2},
        {"one clip alone", {clip("a", 0, 1, 5, 6)}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        ASSERT_EQ(media_file("a.mp4"), a);
        const VideoProject p = project(640, 360, {asset("a", a)}, {video_track(0, c.clips)});
        const auto graph = build_filter_graph(p, folder(), starts_at_two);
        ASSERT_TRUE(graph.has_value()) << graph.error();
        EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(graph->inputs, std::string("-i"))), c.inputs);
        std::vector<std::string> lists;
        for (std::size_t i = 0; i < graph->inputs.size(); ++i)
            if (graph->inputs[i] == "-i" && graph->inputs[i + 1].ends_with(".ffconcat"))
                lists.push_back(read(graph->inputs[i + 1]));
        EXPECT_EQ(lists, c.lists);
    }
    fs::remove_all(folder());
}

TEST(ClipRuns, SoundRunsSplitAtAVolumeChange) {
    fs::remove_all(folder());
    const VideoProject p = project(
        640, 360, {asset("a", media_file("a.m4a"))},
        {audio_track(0, {clip("a", 0, 1, 0, 1), clip("a", 1, 2, 3, 4), with_volume(clip("a", 2, 3, 6, 7), 0.5)})});
    const auto graph = build_filter_graph(p, folder(), starts_at_two);
    ASSERT_TRUE(graph.has_value()) << graph.error();
    EXPECT_EQ(std::ranges::count(graph->inputs, std::string("concat")), 1);
    EXPECT_EQ(std::ranges::count(graph->inputs, std::string("-ss")), 1);
    EXPECT_NE(graph->filter_complex.find("[0:a]aselect=concatdec_select,"), std::string::npos);
    EXPECT_NE(graph->filter_complex.find("volume=1,apad,atrim=end_sample=96000[a0_clip_1]"), std::string::npos);
    fs::remove_all(folder());
}

// Without a start time, for a path that no list can hold (a line break
// would end the list's line), or for a file that can be read only once (a
// pipe), every clip keeps an input of its own.
TEST(ClipRuns, ClipsKeepTheirOwnInputsWhenNoListCanHoldThem) {
    struct Fallback {
        std::string name;
        std::string path;
        FileStartTime start_time;
    };
    fs::remove_all(folder());
    const std::string pipe = (folder() / "pipe.mp4").string();
    const std::vector<Fallback> fallbacks = {
        {"no start time", media_file("a.mp4"), {}},
        {"start time unknown", media_file("a.mp4"), [](const std::string&) { return std::optional<double>(); }},
        {"line feed in the path", media_file("a\nb.mp4"), starts_at_two},
        {"carriage return in the path", media_file("a\rb.mp4"), starts_at_two},
        {"a pipe", pipe, starts_at_two},
        {"no file at all", (folder() / "missing.mp4").string(), starts_at_two},
    };
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const Fallback& f : fallbacks) {
        SCOPED_TRACE(f.name);
        const VideoProject p =
            project(640, 360, {asset("a", f.path)}, {video_track(0, {clip("a", 0, 1, 5, 6), clip("a", 1, 2, 0, 1)})});
        const auto graph = build_filter_graph(p, folder(), f.start_time);
        ASSERT_TRUE(graph.has_value()) << graph.error();
        EXPECT_EQ(std::ranges::count(graph->inputs, std::string("-ss")), 2);
        EXPECT_EQ(std::ranges::count(graph->inputs, std::string("concat")), 0);
    }
    fs::remove_all(folder());
}

}  // namespace
}  // namespace tavelmoor
