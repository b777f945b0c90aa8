// tavelmoor-invoke, the real binary of the build: its output lines and exit
// status, and the commands' texts when ffprobe or ffmpeg is missing beside
// the executable (the binary copied into a folder without them).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "command_harness.h"

namespace tavelmoor {
namespace {

struct ToolRun {
    int status = -1;
    std::vector<std::string> lines;
};

ToolRun run_tool(const std::filesystem::path& tool, const std::string& command, const std::string& args) {
    std::string line = testing::shell_quote(tool.string()) + " " + testing::shell_quote(command) + " " +
                       testing::shell_quote(args) + " 2>/dev/null";
    ToolRun run;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return run;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1)
        run.lines.push_back(text.substr(start, feed - start));
    if (start < text.size()) run.lines.push_back(text.substr(start));
    return run;
}

const std::filesystem::path built_tool = std::filesystem::path(TAVELMOOR_BUILD_DIR) / "tavelmoor-invoke";

class InvokeTool : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testing::scratch_folder("invoke");
        clip_ = (folder_ / "clip.mp4").string();
        testing::make_clip(clip_, 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
    std::string clip_;
};

TEST_F(InvokeTool, PrintsEventsThenTheAnswerAndExitsByOutcome) {
    ToolRun probe = run_tool(built_tool, "probe_media_file", "{\"path\":" + json::quote(clip_) + "}");
    EXPECT_EQ(probe.status, 0);
    ASSERT_EQ(probe.lines.size(), 1u);
    EXPECT_EQ(probe.lines[0],
              R"({"ok":{"fileName":"clip.mp4","durationSeconds":1,"width":320,"height":240,"hasVideo":true,"hasAudio":true}})");

    std::string output = (folder_ / "out.mp4").string();
    std::string job = "invoke-test-" + std::to_string(::getpid());
    ToolRun render =
        run_tool(built_tool, "render_project", testing::render_args(testing::one_clip_project(clip_, 1), output, job));
    EXPECT_EQ(render.status, 0);
    ASSERT_GE(render.lines.size(), 2u);
    for (std::size_t i = 0; i + 1 < render.lines.size(); ++i) {
        json::Value line = testing::parse_or_fail(render.lines[i]);
        EXPECT_EQ(*line.find("event")->as_string(), "render-progress");
        EXPECT_EQ(*line.find("payload")->find("jobId")->as_string(), job);
    }
    EXPECT_EQ(render.lines[render.lines.size() - 2],
              R"({"event":"render-progress","payload":{"jobId":")" + job + R"(","percent":100,"done":true,"error":null}})");
    EXPECT_EQ(render.lines.back(), "{\"ok\":" + json::quote(output) + "}");
    std::filesystem::remove_all(testing::overlay_root() / job);

    ToolRun unknown = run_tool(built_tool, "probe_Media_file", "{}");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.lines, std::vector<std::string>{R"({"error":"Command probe_Media_file not found"})"});

    EXPECT_EQ(run_tool(built_tool, "probe_media_file", "{").status, 2);
}

TEST_F(InvokeTool, MissingSidecarsGiveTheCommandsTexts) {
    std::filesystem::path alone = folder_ / "alone";
    std::filesystem::create_directories(alone);
    std::filesystem::copy_file(built_tool, alone / "tavelmoor-invoke");
    std::filesystem::path tool = alone / "tavelmoor-invoke";

    ToolRun probe = run_tool(tool, "probe_media_file", "{\"path\":" + json::quote(clip_) + "}");
    EXPECT_EQ(probe.status, 1);
    EXPECT_EQ(probe.lines,
              std::vector<std::string>{"{\"error\":" +
                                       json::quote("failed to run ffprobe: " + (alone / "ffprobe").string() +
                                                   ": No such file or directory") +
                                       "}"});

    std::string job = "invoke-missing-" + std::to_string(::getpid());
    ToolRun render = run_tool(tool, "render_project",
                              testing::render_args(testing::one_clip_project(clip_, 1), (folder_ / "o.mp4").string(), job));
    EXPECT_EQ(render.status, 1);
    EXPECT_EQ(render.lines,
              std::vector<std::string>{"{\"error\":" +
                                       json::quote("failed to start ffmpeg: " + (alone / "ffmpeg").string() +
                                                   ": No such file or directory") +
                                       "}"});
    std::filesystem::remove_all(testing::overlay_root() / job);
}

}  // namespace
}  // namespace tavelmoor
