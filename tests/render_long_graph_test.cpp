// A filter graph too long for one program argument goes to FFmpeg as a file
// in the job's overlay folder; a shorter one stays on the command line. Real
// exports of projects with hundreds and thousands of clips.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_harness.h"
#include "commands/graph_script.h"
#include "commands/render_command.h"
#include "export_media.h"
#include "invoke_tool.h"
#include "project/parse_project.h"
#include "render/filter_graph.h"

namespace tavelmoor {
namespace {

namespace fs = std::filesystem;

// Linux refuses to start a program with an argument longer than this.
constexpr std::size_t longest_program_argument = 128 * 1024;

std::string read_whole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::perms mode_of(const fs::path& file) { return fs::symlink_status(file).permissions() & fs::perms::mask; }

constexpr fs::perms owner_read_write = fs::perms::owner_read | fs::perms::owner_write;

// `size` bytes of numbered filters, so that a cut or a shifted piece shows.
std::string graph_of_size(std::size_t size, std::string_view name = "null") {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) text += "[v" + std::to_string(i) + "]" + std::string(name) + ";";
    text.resize(size);
    return text;
}

TEST(GraphScript, OnlyAGraphLongerThan64KiBGoesToItsFile) {
    const fs::path folder = testing::scratch_folder("graph-script");
    const fs::path file = folder / "graph.ffgraph";
    struct Case {
        std::size_t size;
        bool in_file;
    };
    const Case cases[] = {{0, false}, {100, false}, {65'536, false}, {65'537, true}, {1 << 20, true}};
    for (const Case& c : cases) {
        fs::remove(file);
        const std::string graph = graph_of_size(c.size);
        const auto script = write_graph_script_if_long(graph, folder, "graph.ffgraph");
        ASSERT_TRUE(script) << script.error();
        ASSERT_EQ(script->has_value(), c.in_file) << c.size;
        if (c.in_file) {
            EXPECT_EQ(**script, file.string());
            EXPECT_TRUE(read_whole(file) == graph) << c.size;
            EXPECT_EQ(mode_of(file), owner_read_write);
        } else {
            EXPECT_FALSE(fs::exists(file)) << c.size;
        }
    }
    fs::remove_all(folder);
}

TEST(GraphScript, IsWrittenAnewEachTimeAndNeverThroughALink) {
    const fs::path folder = testing::scratch_folder("graph-script-again");
    const fs::path file = folder / "graph.ffgraph";

    // A shorter graph after a longer one leaves nothing of the first, and a
    // file that someone opened up is the user's own again.
    ASSERT_TRUE(write_graph_script_if_long(graph_of_size(300'000, "first"), folder, "graph.ffgraph"));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const std::string second = graph_of_size(70'000, "second");
    ASSERT_TRUE(write_graph_script_if_long(second, folder, "graph.ffgraph"));
    EXPECT_TRUE(read_whole(file) == second);
    EXPECT_EQ(mode_of(file), owner_read_write);

    // A link in the file's place is refused, and what it points to is kept.
    const fs::path elsewhere = folder / "elsewhere.txt";
    std::ofstream(elsewhere) << "keep";
    fs::remove(file);
    fs::create_symlink(elsewhere, file);
    auto through_link = write_graph_script_if_long(second, folder, "graph.ffgraph");
    ASSERT_FALSE(through_link);
    EXPECT_EQ(through_link.error(), "failed to write filter graph file: Too many levels of symbolic links");
    EXPECT_EQ(read_whole(elsewhere), "keep");

    auto no_folder = write_graph_script_if_long(second, folder / "gone", "graph.ffgraph");
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error(), "failed to write filter graph file: No such file or directory");
    fs::remove_all(folder);
}

// `clips` clips of `frames` frames each, back to back on the video and the
// audio track from 0, each a different piece of the first 2 s of a file:
// all of `media`, or taken in turn from `media` and `other`, so that no two
// neighbours come from one file.
std::string back_to_back_project(const std::string& media, int clips, int frames, int width, int height,
                                 const std::string& other = {}) {
    std::vector<testing::ProjectClip> list;
    for (int i = 0; i < clips; ++i) {
        const double start = static_cast<double>(i) * frames / 30;
        const double end = static_cast<double>(i + 1) * frames / 30;
        const double source = static_cast<double>(i % (60 / frames)) * frames / 30;
        list.push_back({start, end, source, other.empty() || i % 2 == 0 ? "a1" : "a2"});
    }
    std::vector<testing::ProjectAsset> assets = {{"a1", media, 4}};
    if (!other.empty()) assets.push_back({"a2", other, 4});
    return testing::project_document(assets, list, list, width, height);
}

std::string fresh_job_id(std::string_view what) {
    static int counter = 0;
    return std::string(what) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

TEST(LongGraph, GoesToFfmpegAsItsFileWhileAShortGraphStaysOnTheCommandLine) {
    struct Case {
        int clips;
        bool in_file;
    };
    const Case cases[] = {{1, false}, {2000, true}};
    for (const Case& c : cases) {
        const std::string job = fresh_job_id("long-graph");
        const fs::path folder = testing::overlay_root() / job;
        const std::string project = back_to_back_project("/media/clip.mp4", c.clips, 2, 64, 36, "/media/other.mp4");
        // One segment for all clips, as a project of so many clips never
        // gets, so that its graph is as long as a graph can be.
        const fs::path out = testing::scratch_folder("long-graph-out") / "export.mp4";
        auto prepared = prepare_project_export(*parse_project_json(project), out.string(), job, 1'000'000);
        ASSERT_TRUE(prepared) << prepared.error();
        ASSERT_EQ(prepared->runs.size(), 1u);
        const std::vector<std::string>& args = prepared->runs.front().ffmpeg_args;
        const auto graph = build_filter_graph(*parse_project_json(project), folder);
        ASSERT_TRUE(graph);

        const auto option = std::ranges::find_if(args, [](const std::string& a) { return a.starts_with("-filter"); });
        ASSERT_TRUE(option != args.end() && option + 1 != args.end());
        EXPECT_EQ(option + 2, std::ranges::find(args, "-map"));
        if (c.in_file) {
            EXPECT_EQ(*option, "-filter_complex_script");
            EXPECT_EQ(option[1], "file:" + (folder / "export.ffgraph").string());
            EXPECT_TRUE(read_whole(folder / "export.ffgraph") == graph->filter_complex);
            EXPECT_EQ(mode_of(folder / "export.ffgraph"), owner_read_write);
            // Passed as an argument, this graph would not let FFmpeg start.
            EXPECT_GT(graph->filter_complex.size(), longest_program_argument);
        } else {
            EXPECT_EQ(*option, "-filter_complex");
            EXPECT_EQ(option[1], graph->filter_complex);
            EXPECT_FALSE(fs::exists(folder / "export.ffgraph"));
        }
        for (const std::string& arg : args) EXPECT_LE(arg.size(), longest_inline_graph);
        fs::remove_all(folder);
        fs::remove_all(out.parent_path());
    }
}

// Real exports through tavelmoor-invoke, the project read from standard
// input as it is too long for one argument there too.
class ManyClips : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testing::scratch_folder("many-clips");
        media_ = (folder_ / "tiny.mp4").string();
        other_ = (folder_ / "other.mp4").string();
        testing::make_clip(media_, 4, "64x36");
        testing::make_clip(other_, 4, "64x36");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(folder_);
    }

    // Exports `project` (`clips` clips of 2 frames each) and checks that the
    // output lasts as long as they do together, in picture and in sound.
    // Returns the job's folder.
    fs::path export_and_check(const std::string& project, int clips, int time_limit_seconds) {
        const std::string job = fresh_job_id("many-clips");
        const std::string output = (folder_ / "export.mp4").string();
        const fs::path args_file = folder_ / "args.json";
        const testing::ToolRun run = testing::run_tool(testing::built_tool, "render_project",
                                                       testing::render_args(project, output, job), &args_file,
                                                       time_limit_seconds);
        EXPECT_FALSE(run.lines.empty()) << "exit status " << run.status;
        if (run.lines.empty()) return {};
        EXPECT_EQ(run.lines.back(), "{\"ok\":" + json::quote(output) + "}") << "exit status " << run.status;

        const double length = clips * 2.0 / 30;
        const std::string streams = testing::run_for_output(
            {testing::ffprobe, "-v", "error", "-count_packets", "-show_entries",
             "stream=codec_type,duration,nb_read_packets", "-of", "csv=p=0", output});
        std::istringstream lines(streams);
        std::string video, audio;
        std::getline(lines, video);
        std::getline(lines, audio);
        const auto field = [](const std::string& line, int n) {
            std::istringstream in(line);
            std::string part;
            for (int i = 0; i <= n; ++i) std::getline(in, part, ',');
            return part;
        };
        EXPECT_EQ(field(video, 0), "video") << streams;
        EXPECT_NEAR(std::atof(field(video, 1).c_str()), length, 1.0 / 30) << streams;
        EXPECT_EQ(field(video, 2), std::to_string(clips * 2)) << streams;
        EXPECT_EQ(field(audio, 0), "audio") << streams;
        EXPECT_NEAR(std::atof(field(audio, 1).c_str()), length, 0.05) << streams;
        return testing::overlay_root() / job;
    }

    fs::path folder_;
    std::string media_;
    std::string other_;
};

// The export runs in segments of a few clips each, keeps every clip's frames
// and leaves none of its segments behind.
void expect_no_segments_left(const fs::path& job) {
    for (const auto& entry : fs::directory_iterator(job)) EXPECT_NE(entry.path().extension(), ".nut") << entry.path();
}

TEST_F(ManyClips, NeighboursFromTwoFilesExportInSegments) {
    const std::string project = back_to_back_project(media_, 300, 2, 64, 36, other_);
    const fs::path job = export_and_check(project, 300, 240);
    ASSERT_FALSE(job.empty());
    expect_no_segments_left(job);
    fs::remove_all(job);
}

TEST_F(ManyClips, TwoThousandClipsOfOneFileExportInSegments) {
    const std::string project = back_to_back_project(media_, 2000, 2, 64, 36);
    const fs::path job = export_and_check(project, 2000, 900);
    ASSERT_FALSE(job.empty());
    expect_no_segments_left(job);
    fs::remove_all(job);
}

}  // namespace
}  // namespace tavelmoor
