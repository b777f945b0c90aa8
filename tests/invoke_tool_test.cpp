// tavelmoor-invoke, the real binary of the build: its output lines and exit
// status, the commands' texts when ffprobe or ffmpeg is missing beside the
// executable (the binary copied into a folder without them), and its
// children, which end when it is ended.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_harness.h"
#include "invoke_tool.h"
#include "platform/child_process.h"
#include "process_watch.h"
#include "text/utf8_lossy.h"

namespace tavelmoor {
namespace {

using namespace std::chrono_literals;
using testing::built_tool;
using testing::run_tool;
using testing::ToolRun;

// How a run of the tool, started as our own child, ended.
platform::Terminated end_of(platform::RunningChild& run) {
    platform::Terminated end;
    while (auto event = run.events.receive())
        if (auto* terminated = std::get_if<platform::Terminated>(&*event)) end = *terminated;
    return end;
}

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

    // "-" takes the arguments from standard input, as a project too large
    // for one program argument needs.
    const std::filesystem::path args_file = folder_ / "args.json";
    ToolRun piped = run_tool(built_tool, "probe_media_file", "{\"path\":" + json::quote(clip_) + "}", &args_file);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.lines, probe.lines);
    EXPECT_EQ(run_tool(built_tool, "probe_media_file", "{", &args_file).status, 2);
}

// A JSON string of the bytes as they are, as a command line can carry them
// (json::quote writes U+FFFD for bytes that are not UTF-8); for bytes that
// need no escape.
std::string raw_json_string(const std::string& bytes) {
    EXPECT_EQ(bytes.find_first_of("\"\\\n"), std::string::npos) << bytes;
    return "\"" + bytes + "\"";
}

TEST_F(InvokeTool, EveryLineIsJsonWhateverBytesThePathHolds) {
    // A file name with the bytes FF FE, which are not UTF-8.
    const std::string odd = (folder_ / "\xff\xfe.mp4").string();
    std::filesystem::copy_file(clip_, odd);
    ToolRun probe = run_tool(built_tool, "probe_media_file", "{\"path\":" + raw_json_string(odd) + "}");
    EXPECT_EQ(probe.status, 0);
    ASSERT_EQ(probe.lines.size(), 1u);
    EXPECT_EQ(utf8_lossy(probe.lines[0]), probe.lines[0]) << "not UTF-8";
    json::Value line = testing::parse_or_fail(probe.lines[0]);
    const json::Value* ok = line.find("ok");
    ASSERT_TRUE(ok && ok->find("fileName"));
    EXPECT_EQ(*ok->find("fileName")->as_string(), "\uFFFD\uFFFD.mp4");

    std::string job = "invoke-bytes-\xff-" + std::to_string(::getpid());
    ToolRun render = run_tool(built_tool, "render_project",
                              "{\"projectJson\":" + json::quote(testing::one_clip_project(clip_, 1)) +
                                  ",\"outputPath\":" + json::quote((folder_ / "o.mp4").string()) +
                                  ",\"jobId\":" + raw_json_string(job) + "}");
    EXPECT_EQ(render.status, 0);
    ASSERT_GE(render.lines.size(), 2u);
    for (const std::string& text : render.lines) {
        EXPECT_EQ(utf8_lossy(text), text) << "not UTF-8";
        testing::parse_or_fail(text);
    }
    std::filesystem::remove_all(testing::overlay_root() / job);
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

// Stand-ins for the tools beside a copy of tavelmoor-invoke: shell scripts
// that show exactly what the commands pass and do with what they get back.
class FakeTools : public InvokeTool {
protected:
    std::filesystem::path tool_with(const char* name, const std::string& script) {
        std::filesystem::path alone = folder_ / ("fake-" + std::to_string(count_++));
        std::filesystem::create_directories(alone);
        std::filesystem::copy_file(built_tool, alone / "tavelmoor-invoke");
        std::ofstream(alone / name) << "#!/bin/sh\n" << script << "\n";
        std::filesystem::permissions(alone / name, std::filesystem::perms::owner_all);
        return alone / "tavelmoor-invoke";
    }
    static std::string error_line(const std::string& text) { return "{\"error\":" + json::quote(text) + "}"; }
    int count_ = 0;
};

TEST_F(FakeTools, TheProbeCommandLineAndWhatComesBack) {
    struct Case {
        std::string script;
        std::string path;
        std::string last_line;
    };
    const Case cases[] = {
        {R"(printf '%s\n' "$@" >&2; exit 1)", "/media/a b.mp4",
         // Each line keeps its own line end and gets one more.
         error_line("ffprobe exited with an error: -v\n\nquiet\n\n-print_format\n\njson\n\n-show_format\n\n"
                    "-show_streams\n\nfile:/media/a b.mp4\n\n")},
        {R"(printf 'bad \377 thing' >&2; kill -9 $$)", "x.mp4",
         error_line("ffprobe was ended by signal 9 (SIGKILL): bad \xEF\xBF\xBD thing\n")},
        {"exit 0", "x.mp4", error_line("failed to parse ffprobe output: " + json::parse("").error())},
        {"echo '{\"format\":'; exit 0", "x.mp4",
         error_line("failed to parse ffprobe output: " + json::parse("{\"format\":\n\n").error())},
        {"echo '[1,2]'", "C:\\Media\\clip.mp4",
         R"({"ok":{"fileName":"clip.mp4","durationSeconds":0,"width":null,"height":null,"hasVideo":false,"hasAudio":false}})"},
    };
    for (const Case& c : cases) {
        ToolRun run = run_tool(tool_with("ffprobe", c.script), "probe_media_file", "{\"path\":" + json::quote(c.path) + "}");
        ASSERT_FALSE(run.lines.empty()) << c.script;
        EXPECT_EQ(run.lines.back(), c.last_line) << c.script;
        EXPECT_EQ(run.lines.size(), 1u);
    }
}

TEST_F(FakeTools, TheExportCommandLineAndWhatComesBack) {
    std::string job = "fake-tools-" + std::to_string(::getpid());
    const std::string output = (std::filesystem::path(clip_).parent_path() / "e.mp4").string();
    const std::filesystem::path folder = std::filesystem::path(clip_).parent_path();
    // No file of the export's own is left beside the target.
    const auto nothing_left = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".tavelmoor-")) << entry.path();
    };
    std::string args = testing::render_args(testing::one_clip_project(clip_, 2), output, job);

    // The whole argument list, as FFmpeg receives it.
    ToolRun listed = run_tool(tool_with("ffmpeg", R"(printf '%s\n' "$@" >&2; exit 3)"), "render_project", args);
    EXPECT_EQ(listed.status, 1);
    ASSERT_EQ(listed.lines.size(), 2u);
    json::Value answer = testing::parse_or_fail(listed.lines[1]);
    const std::string* failure = answer.find("error")->as_string();
    ASSERT_TRUE(failure);
    // One input per clip: the video track's clip, then the audio track's.
    const std::string input = "-threads\n1\n-reinit_filter\n0\n-an\n-t\n2\n-i\nfile:" + clip_ + "\n";
    const std::string sound_input = "-threads\n1\n-reinit_filter\n0\n-vn\n-t\n2\n-i\nfile:" + clip_ + "\n";
    EXPECT_TRUE(failure->starts_with("ffmpeg exited with code 3: -hide_banner\n-nostdin\n-y\n" + input +
                                     sound_input + "-filter_complex\n"))
        << *failure;
    // FFmpeg writes beside the target, which a failed export leaves alone.
    EXPECT_NE(failure->find("\n-f\nmp4\n-progress\npipe:1\nfile:" + folder.string() + "/.tavelmoor-"),
              std::string::npos)
        << *failure;
    nothing_left();
    EXPECT_EQ(listed.lines[0], R"({"event":"render-progress","payload":{"jobId":")" + job +
                                   R"(","percent":0,"done":true,"error":)" + json::quote(*failure) + "}}");

    // Progress from out_time_ms against the 2 s total; an FFmpeg that then
    // exits with 0 without writing the film has not exported it.
    ToolRun progressed = run_tool(
        tool_with("ffmpeg", "printf 'frame=1\\nout_time_ms=500000\\nout_time_ms=N/A\\r\\nout_time_ms=1500000\\r\\n'; "
                            "echo noise >&2"),
        "render_project", args);
    EXPECT_EQ(progressed.status, 1);
    auto event = [&](const char* percent, bool done) {
        return R"({"event":"render-progress","payload":{"jobId":")" + job + R"(","percent":)" + percent +
               ",\"done\":" + (done ? "true" : "false") + ",\"error\":null}}";
    };
    ASSERT_EQ(progressed.lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(progressed.lines.begin(), progressed.lines.begin() + 2),
              (std::vector<std::string>{event("25", false), event("75", false)}));
    EXPECT_TRUE(progressed.lines[3].starts_with(R"({"error":"the exported file cannot be read back: )"))
        << progressed.lines[3];
    EXPECT_FALSE(std::filesystem::exists(output));
    nothing_left();
    std::filesystem::remove_all(testing::overlay_root() / job);
}

TEST_F(FakeTools, TheSidecarEndsWithTheToolWhicheverSignalEndsIt) {
    // SIGKILL cannot be caught: the system ends the tool's own child then.
    // The others are caught, and everything the child started ends too.
    struct Case {
        int signal;
        bool grandchild_ends;
    };
    const Case cases[] = {{SIGKILL, false}, {SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}};
    const std::filesystem::path pids = folder_ / "pids";
    for (const Case& c : cases) {
        std::filesystem::remove(pids);
        const auto tool = tool_with("ffprobe", "sleep 60 & echo $$ $! > " + testing::shell_quote(pids.string()) + "; wait");
        auto run = platform::start_child({tool, {"probe_media_file", R"({"path":"x.mp4"})"}});
        ASSERT_TRUE(run) << run.error();
        pid_t sidecar = 0;
        pid_t grandchild = 0;
        std::istringstream(testing::wait_for_line(pids, 20s)) >> sidecar >> grandchild;
        ASSERT_GT(grandchild, 0) << "the stand-in ffprobe did not start";

        ::kill(run->pid, c.signal);
        EXPECT_EQ(end_of(*run).signal, c.signal) << "the tool ends as the signal would end it";
        EXPECT_TRUE(testing::gone_within(sidecar, 2s)) << strsignal(c.signal);
        if (c.grandchild_ends) {
            EXPECT_TRUE(testing::gone_within(grandchild, 2s)) << strsignal(c.signal);
        }
        ::kill(grandchild, SIGKILL);
        ::kill(sidecar, SIGKILL);
    }
}

TEST_F(InvokeTool, AStuckExportsFfmpegEndsWhenTheToolIsKilled) {
    // FFmpeg reads for ever from a pipe that we hold open and never write.
    const std::filesystem::path stall = folder_ / "stall.mp4";
    ASSERT_EQ(::mkfifo(stall.c_str(), 0600), 0);
    const std::string job = "invoke-killed-" + std::to_string(::getpid());
    auto run = platform::start_child(
        {built_tool,
         {"render_project", testing::render_args(testing::one_clip_project(stall.string(), 1),
                                                 (folder_ / "o.mp4").string(), job)}});
    ASSERT_TRUE(run) << run.error();
    // Opening the writing end succeeds once FFmpeg has the reading end.
    platform::UniqueFd writer;
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         writer.get() < 0 && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms))
        writer = platform::UniqueFd(::open(stall.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(writer.get(), 0) << "ffmpeg did not open its input";
    const std::vector<pid_t> ffmpeg = testing::children_named(run->pid, "ffmpeg");
    ASSERT_EQ(ffmpeg.size(), 1u);

    ::kill(run->pid, SIGKILL);
    EXPECT_EQ(end_of(*run).signal, SIGKILL);
    EXPECT_TRUE(testing::gone_within(ffmpeg[0], 2s));
    ::kill(ffmpeg[0], SIGKILL);
    std::filesystem::remove_all(testing::overlay_root() / job);
}

}  // namespace
}  // namespace tavelmoor
