// render_project: progress lines, the payload, the error tail, the total
// length, the job id check and the argument list; the run phase fed with
// events; and real exports through the dispatcher with the real ffmpeg.

#include "commands/render_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "command_harness.h"
#include "commands/job_folder.h"
#include "commands/render_progress.h"
#include "commands/render_run.h"

namespace tavelmoor {
namespace {

using testing::error_of;
using testing::parse_or_fail;

// Quiet NaN and infinity, used both as parsed values and as inputs to the percent and duration
// checks.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(OutTimeMs, ReadsOnlyTheOutTimeMsKeyWithANumber) {
    struct Case {
        const char* line;
        std::optional<double> value;
    };
    // Only the exact, case-sensitive key out_time_ms, followed by a single = and a decimal number,
    // counts. White space around the key and the value, including a trailing carriage return, is
    // dropped. Signs, a bare leading or trailing dot and exponents are taken. Hex, N/A, a second =
    // or text inside the number give no value.
    const Case cases[] = {
        {"out_time_ms=5000000", 5000000},
        {"  out_time_ms \t=  2500000  ", 2500000},
        {"out_time_ms=2500000\r", 2500000},
        {"\xC2\xA0out_time_ms=1\xE3\x80\x80", 1},  // Unicode white space
        {"out_time_ms=-12", -12},
        {"out_time_ms=+1.5e3", 1500},
        {"out_time_ms=.5", 0.5},
        {"out_time_ms=7.", 7},
        {"out_time_ms=N/A", std::nullopt},
        {"out_time_ms=", std::nullopt},
        {"out_time_ms=1=2", std::nullopt},
        {"out_time_ms=1 2", std::nullopt},
        {"out_time_ms=0x10", std::nullopt},
        {"out_time_ms=1e", std::nullopt},
        {"out_time_ms", std::nullopt},
        {"OUT_TIME_MS=1", std::nullopt},
        {"out_time_us=1", std::nullopt},
        {"out_time=00:00:01.000000", std::nullopt},
        {"progress=continue", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_out_time_ms(c.line), c.value) << c.line;
    // Infinity words and the overflow of 1e400 yield infinities, and "nan" yields NaN rather than
    // no value, so callers must handle readings that are not finite.
    EXPECT_EQ(parse_out_time_ms("out_time_ms=INF"), inf);
    EXPECT_EQ(parse_out_time_ms("out_time_ms=-Infinity"), -inf);
    EXPECT_EQ(parse_out_time_ms("out_time_ms=1e400"), inf);
    EXPECT_TRUE(std::isnan(*parse_out_time_ms("out_time_ms=nan")));
}

TEST(OutTimeMs, PercentIsClampedToTheTotal) {
    struct Case {
        double value, percent;
    };
    // The percent is value over total times 100, clamped to 0..100. Of 10,000,000, a value of
    // 5,000,000 gives 50, 20,000,000 gives 100 and −1 gives 0; infinities clamp to the matching
    // end.
    const Case cases[] = {{5'000'000, 50}, {2'500'000, 25}, {-1, 0}, {20'000'000, 100}, {inf, 100}, {-inf, 0}};
    for (const Case& c : cases) EXPECT_EQ(progress_percent(c.value, 10'000'000), c.percent) << c.value;
    // NaN is not clamped; it passes through as NaN.
    EXPECT_TRUE(std::isnan(progress_percent(nan, 10'000'000)));
}

TEST(RenderProgressPayload, HasItsFourKeysInOrder) {
    // Keys appear as jobId, percent, done, error, and a missing error is written as null.
    EXPECT_EQ(serialize_render_progress({"job-1", 50, false, std::nullopt}),
              R"({"jobId":"job-1","percent":50,"done":false,"error":null})");
    // The id is JSON-escaped and a fractional percent keeps its digits.
    EXPECT_EQ(serialize_render_progress({"j\"2", 12.345, false, std::nullopt}),
              R"({"jobId":"j\"2","percent":12.345,"done":false,"error":null})");
    // A NaN percent, which JSON cannot hold, is written as null.
    EXPECT_EQ(serialize_render_progress({"j", nan, false, std::nullopt}),
              R"({"jobId":"j","percent":null,"done":false,"error":null})");
    EXPECT_EQ(serialize_render_progress({"j", 0, true, "ffmpeg exited with code 1: bad\n"}),
              R"({"jobId":"j","percent":0,"done":true,"error":"ffmpeg exited with code 1: bad\n"})");
}

TEST(StderrTail, KeepsTheLast4000BytesCutAtACharacterBoundary) {
    std::string tail;
    for (int i = 0; i < 60; ++i) append_to_tail(tail, std::string(99, 'a' + i % 26) + "\n");
    ASSERT_EQ(tail.size(), 4000u);
    EXPECT_EQ(tail.substr(0, 99), std::string(99, 'a' + 20 % 26));

    // The 4000th byte from the end is the second byte of "é": the tail
    // starts after it.
    std::string two_byte = "x\xC3\xA9" + std::string(3999, 'b');
    tail.clear();
    append_to_tail(tail, two_byte);
    EXPECT_EQ(tail, std::string(3999, 'b'));

    tail.clear();
    // Exactly 4000 bytes that start on a whole character are kept in full.
    append_to_tail(tail, "\xC3\xA9" + std::string(3998, 'b'));
    EXPECT_EQ(tail.size(), 4000u);
}

TEST(SplitLines, RemovesLineFeedsAndTheCarriageReturnBeforeThem) {
    using V = std::vector<std::string_view>;
    // A line feed ends a line, and one carriage return just before it is removed.
    EXPECT_EQ(split_lines("a\nb\r\nc"), (V{"a", "b", "c"}));
    // "a\r\r\n\n" gives "a\r", since only one carriage return is stripped, plus an empty line
    // between the two line feeds. Nothing follows the final line feed, so there is no third line.
    EXPECT_EQ(split_lines("a\r\r\n\n"), (V{"a\r", ""}));
    // A carriage return with no line feed after it stays in the line.
    EXPECT_EQ(split_lines("a\rb"), (V{"a\rb"}));
    // Empty input yields no lines at all.
    EXPECT_EQ(split_lines(""), V{});
}

// Builds tracks from clip end times alone. Even tracks are video and odd ones audio, and track 1
// is muted so the duration test can show that a muted track still counts.
VideoProject project_with_ends(std::vector<std::vector<double>> track_ends) {
    VideoProject project;
    for (std::size_t t = 0; t < track_ends.size(); ++t) {
        Track track;
        track.type = t % 2 ? "audio" : "video";
        track.muted = t == 1;
        for (double end : track_ends[t]) {
            Clip clip;
            clip.trackEnd = end;
            track.clips.push_back(clip);
        }
        project.tracks.push_back(track);
    }
    return project;
}

TEST(TotalDuration, IsTheLargestClipEndOverAllTracksAndAtLeastATenthOfASecond) {
    struct Case {
        std::vector<std::vector<double>> ends;
        double micros;
    };
    // The duration is the largest trackEnd across all tracks, in microseconds, with a floor of
    // 100,000 µs. An end of 12.5 s gives 12,500,000. No tracks, empty tracks, 0.05 s and −4 s all
    // give the floor. A NaN end does not win, so 3, NaN, 1 gives 3,000,000.
    const Case cases[] = {
        {{{10}, {12.5}}, 12'500'000},  // the muted audio track counts
        {{}, 100'000},
        {{{}, {}}, 100'000},
        {{{0.05}}, 100'000},
        {{{3, nan, 1}}, 3'000'000},
        {{{-4}}, 100'000},
    };
    for (const Case& c : cases) EXPECT_EQ(total_duration_us(project_with_ends(c.ends)), c.micros);
}

TEST(JobId, MustBeOnePlainFileNameComponent) {
    // Refused: empty, the two dot names, anything with a slash, backslash or colon, and control
    // characters such as line feed, tab and DEL.
    const char* refused[] = {"", ".", "..", "/tmp/abs", "a/b", "a\\b", "C:", "a:b", "a\nb", "tab\there", "\x7f"};
    for (const char* id : refused) {
        auto checked = check_job_id(id);
        EXPECT_FALSE(checked) << id;
        if (!checked) {
            EXPECT_TRUE(checked.error().starts_with("invalid job id ")) << checked.error();
        }
    }
    // Built with an explicit length so the NUL stays inside the id; as a C string it would end at
    // the NUL and test only "a".
    EXPECT_FALSE(check_job_id(std::string("a\0b", 3)));
    // Names that merely start with dots, or that contain spaces or non-ASCII letters, are
    // accepted.
    const char* accepted[] = {"3f2b8c1e-9d4a-4e7b-8a6f-1c2d3e4f5a6b", "...", ".hidden", "a b", "ü"};
    for (const char* id : accepted) EXPECT_TRUE(check_job_id(id)) << id;

    // A valid id becomes one folder directly under the overlay root.
    auto folder = overlay_folder_for_job("3f2b8c1e-9d4a-4e7b-8a6f-1c2d3e4f5a6b");
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, testing::overlay_root() / "3f2b8c1e-9d4a-4e7b-8a6f-1c2d3e4f5a6b");
}

TEST(FfmpegArguments, StandInTheirFixedOrderAndNameEveryFileAsTheFileItself) {
    // Two inputs, the graph text, and the video and audio labels that become the two -map targets
    // in brackets.
    FilterGraph graph{{"-i", "/m/a b.mp4", "-i", "/m/c.mov"}, "[0:v]null[t0_v_0]", "t0_v_0", "amix_master"};
    std::vector<std::string> encoder = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "28",
                                        "-c:a", "aac",     "-b:a",    "128k"};
    // The fixed order is: three quiet flags, the graph's inputs as given, the graph, the video map
    // then the audio map, the encoder options, then the format, progress to standard output, and
    // the output last.
    std::vector<std::string> expected = {"-hide_banner", "-nostdin", "-y", "-i", "/m/a b.mp4", "-i", "/m/c.mov",
                                         "-filter_complex", "[0:v]null[t0_v_0]", "-map", "[t0_v_0]", "-map",
                                         "[amix_master]"};
    expected.insert(expected.end(), encoder.begin(), encoder.end());
    expected.insert(expected.end(), {"-f", "mp4", "-progress", "pipe:1", "file:/out/x y.mp4"});
    // The output goes in as a single file: argument with its space untouched.
    EXPECT_EQ(ffmpeg_arguments(graph, {encoder, "mp4", "/out/x y.mp4"}), expected);

    // Whatever the path, FFmpeg gets the file: never an option, standard
    // output or a protocol.
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        const char* path;
        std::string argument;
    };
    // A relative path is made absolute against the current folder before the file: prefix is
    // added. A leading "-" or a protocol-like prefix therefore stays part of a file name, and ?
    // and # in an absolute path are kept as written.
    const Case cases[] = {{"-report.mp4", "file:" + here + "/-report.mp4"}, {"-", "file:" + here + "/-"},
                          {"pipe:1.mkv", "file:" + here + "/pipe:1.mkv"}, {"tee:/x/in.mp4", "file:" + here + "/tee:/x/in.mp4"},
                          {"file:x.mp4", "file:" + here + "/file:x.mp4"}, {"/x/a?b#c.mp4", "file:/x/a?b#c.mp4"}};
    for (const Case& c : cases) EXPECT_EQ(ffmpeg_arguments(graph, {encoder, "mp4", c.path}).back(), c.argument);

    // A graph in its file: only the option and its value differ.
    expected[7] = "-filter_complex_script";
    expected[8] = "file:/tmp/tavelmoor-videoeditor/job/export.ffgraph";
    EXPECT_EQ(ffmpeg_arguments(graph, {encoder, "mp4", "/out/x y.mp4"}, "/tmp/tavelmoor-videoeditor/job/export.ffgraph"),
              expected);
}

// A minimal project with a canvas, no media and no tracks, exporting to mp4.
constexpr const char* project_without_tracks =
    R"({"schemaVersion":"1.0","id":"p","name":"n","fps":30,"resolution":{"width":320,"height":240},)"
    R"("mediaAssets":[],"tracks":[],"exportSettings":{"codec":"h264","qualityPreset":"low","fileName":"e.mp4"}})";

TEST(FfmpegArguments, AProjectWithoutTracksMapsTheCanvasAndSilence) {
    std::string job = "args-test-" + std::to_string(::getpid());
    const std::filesystem::path out = testing::scratch_folder("no-tracks") / "out.mp4";
    auto prepared = prepare_export(project_without_tracks, out.string(), job);
    ASSERT_TRUE(prepared) << prepared.error();
    // The whole export is a single FFmpeg run.
    ASSERT_EQ(prepared->runs.size(), 1u);
    const auto& args = prepared->runs.front().ffmpeg_args;
    // Guards the fixed indexes below.
    ASSERT_GE(args.size(), 12u);
    // With no inputs, the filter option follows the three fixed flags at index 3, and both maps
    // point at generated canvas and silence labels.
    EXPECT_EQ(args[3], "-filter_complex");
    EXPECT_EQ(args[5], "-map");
    EXPECT_EQ(args[6], "[base_canvas]");
    EXPECT_EQ(args[7], "-map");
    EXPECT_EQ(args[8], "[silence_master]");
    // FFmpeg writes beside the target, under a name of the export's own.
    const std::string partial = prepared->partial_path;
    EXPECT_EQ(std::filesystem::path(partial).parent_path(), out.parent_path());
    EXPECT_TRUE(std::filesystem::path(partial).filename().string().starts_with(".tavelmoor-")) << partial;
    // The partial file already exists once the export is prepared, before FFmpeg runs.
    EXPECT_TRUE(std::filesystem::exists(partial));
    EXPECT_EQ(std::vector<std::string>(args.end() - 5, args.end()),
              (std::vector<std::string>{"-f", "mp4", "-progress", "pipe:1", "file:" + partial}));
    // With no clips the total duration is the 0.1 s floor.
    EXPECT_EQ(prepared->total_duration_us, 100'000);
    // Preparing also creates the job's overlay folder, which the test removes along with the
    // output folder.
    EXPECT_TRUE(std::filesystem::is_directory(testing::overlay_root() / job));
    std::filesystem::remove_all(testing::overlay_root() / job);
    std::filesystem::remove_all(out.parent_path());
}

TEST(OverlayFolder, LiesInTheTemporaryFolderThatTheSystemReports) {
    std::filesystem::path temp = testing::scratch_folder("tmpdir");
    const char* before = std::getenv("TMPDIR");
    std::string saved = before ? before : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    auto folder = overlay_folder_for_job("job-in-tmpdir");
    auto prepared = prepare_export(project_without_tracks, (temp / "out.mp4").string(), "job-in-tmpdir");
    if (before) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    ASSERT_TRUE(folder) << folder.error();
    // The overlay root is a fixed subfolder of the system temporary folder, with the job id below
    // it.
    EXPECT_EQ(*folder, temp / "tavelmoor-videoeditor" / "job-in-tmpdir");
    ASSERT_TRUE(prepared) << prepared.error();
    // prepare_export created the folder under the temporary TMPDIR.
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    std::filesystem::remove_all(temp);
}

// The run phase fed with the child's events from another thread, one at a
// time through the same channel the child-process layer uses.
struct RunResult {
    // The run's answer: the output path on success, or the failure text.
    std::expected<std::string, std::string> answer;
    // The payloads of all render-progress events, in the order they were emitted.
    std::vector<std::string> payloads;
};

// Runs follow_ffmpeg on this thread while a feeder thread sends the events one by one and then
// closes the channel. Every logged event must be named render-progress.
RunResult follow(std::vector<platform::ChildEvent> events, double total_us = 10'000'000) {
    auto [sender, receiver] = platform::Channel<platform::ChildEvent>::make();
    // The lambda owns the events and is mutable so that each event can be moved into send.
    std::thread feeder([sender, events = std::move(events)]() mutable {
        for (auto& event : events) sender.send(std::move(event));
        // Closing the channel ends the stream; an event list without Terminated therefore
        // exercises the closed-stream path.
        sender.close();
    });
    testing::EventLog log;
    RunResult result{follow_ffmpeg(*log.host(), receiver, "job-7", "/out.mp4", total_us), {}};
    feeder.join();
    for (const auto& event : log.events()) {
        EXPECT_EQ(event.name, "render-progress");
        result.payloads.push_back(event.payload);
    }
    return result;
}

// Builds the expected payload for job-7. error is raw JSON text, null by default, so a failure
// must be passed already quoted.
std::string progress(const char* percent, bool done = false, const char* error = "null") {
    return std::string(R"({"jobId":"job-7","percent":)") + percent + ",\"done\":" + (done ? "true" : "false") +
           ",\"error\":" + error + "}";
}

TEST(FfmpegRun, ProgressLinesBecomeEventsAndExitZeroAnswersTheOutputPath) {
    using platform::StdoutLine, platform::StderrLine, platform::Terminated, platform::ChildError;
    // Traced against a 10 s total. frame= gives nothing; 5 s gives 50; the spaced key with CRLF
    // gives 25. N/A and the line with a stray byte give nothing; nan gives null; −3 gives 0. Both
    // 9.7 s lines give 97, since repeats are kept. The stderr line and the read error give nothing
    // and do not end the run. 99 s without a line feed clamps to 100, and exit 0 adds the final
    // 100, done event.
    RunResult r = follow({StdoutLine{"frame=10\n"}, StdoutLine{"out_time_ms=5000000\n"},
                          StdoutLine{"  out_time_ms = 2500000 \r\n"}, StdoutLine{"out_time_ms=N/A\n"},
                          StdoutLine{"out_time_ms=nan\n"}, StdoutLine{"out_time_ms=-3\n"},
                          StdoutLine{"out_time_ms=9700000\n"}, StdoutLine{"out_time_ms=9700000\n"},
                          StdoutLine{"out_time_ms=\xFF" "1\n"}, StderrLine{"warning\n"}, ChildError{"read failed"},
                          StdoutLine{"out_time_ms=99000000"}, Terminated{0, std::nullopt}});
    ASSERT_TRUE(r.answer) << r.answer.error();
    EXPECT_EQ(*r.answer, "/out.mp4");
    EXPECT_EQ(r.payloads, (std::vector<std::string>{progress("50"), progress("25"), progress("null"), progress("0"),
                                                    progress("97"), progress("97"), progress("100"),
                                                    progress("100", true)}));
}

TEST(FfmpegRun, AFailureComesAsTheFinalEventAndAsTheAnswerWithTheSameText) {
    using platform::StdoutLine, platform::StderrLine, platform::Terminated;
    struct Case {
        std::vector<platform::ChildEvent> events;
        std::string failure;
    };
    // The failure text names the exit code, the signal with its name, or the silence timeout,
    // followed by the stderr tail; standard output lines never enter it. A byte sequence left
    // incomplete at the end of the tail is replaced, and a missing status reads as code −1.
    const Case cases[] = {
        {{StderrLine{"No such file\n"}, Terminated{1, std::nullopt}}, "ffmpeg exited with code 1: No such file\n"},
        {{StderrLine{"a\n"}, StderrLine{"b\xC3"}, Terminated{std::nullopt, 9}},
         "ffmpeg was ended by signal 9 (SIGKILL): a\nb\xEF\xBF\xBD"},
        {{StdoutLine{"out_time_ms=1000000\n"}, Terminated{-22, std::nullopt}}, "ffmpeg exited with code -22: "},
        {{StderrLine{"frame=1\n"}, Terminated{std::nullopt, 9, std::chrono::minutes(10)}},
         "ffmpeg gave no output for 10 minutes and was stopped: frame=1\n"},
        // The system gave no status at all.
        {{Terminated{std::nullopt, std::nullopt}}, "ffmpeg exited with code -1: "},
    };
    for (const Case& c : cases) {
        RunResult r = follow(c.events);
        EXPECT_EQ(error_of(r.answer), c.failure);
        ASSERT_FALSE(r.payloads.empty());
        // The last event is done, with percent 0 and the failure text as its error, even after
        // earlier progress.
        EXPECT_EQ(r.payloads.back(), progress("0", true, json::quote(c.failure).c_str()));
    }
}

TEST(FfmpegRun, AStreamThatClosesWithoutTerminationSendsNoFinalEvent) {
    RunResult r = follow({platform::StderrLine{"x\n"}});
    // Without a Terminated event there is a failure answer but no event, not even a final one.
    EXPECT_EQ(error_of(r.answer), "ffmpeg process ended without a termination event");
    EXPECT_TRUE(r.payloads.empty());
}

// Real exports through the dispatcher with the real ffmpeg.
class RenderCommand : public ::testing::Test {
protected:
    // Each test gets its own scratch folder holding a 1 s clip made by make_clip.
    void SetUp() override {
        folder_ = testing::scratch_folder("render");
        clip_ = (folder_ / "clip.mp4").string();
        testing::make_clip(clip_, 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The process id plus a counter keeps the job ids, and so the overlay folders, distinct across
    // tests.
    static std::string fresh_job_id() {
        static int counter = 0;
        return "render-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    }

    std::filesystem::path folder_;
    std::string clip_;
};

TEST_F(RenderCommand, ExportsTheProjectWithRisingProgressAndTheFinalEventLast) {
    std::string job = fresh_job_id();
    std::string output = (folder_ / "export.mp4").string();
    auto [outcome, events] =
        testing::invoke("render_project", testing::render_args(testing::one_clip_project(clip_, 1), output, job));
    ASSERT_TRUE(outcome) << outcome.error();
    // The answer is the output path as a JSON string.
    EXPECT_EQ(*outcome, json::quote(output));
    ASSERT_GE(events.size(), 2u);
    double previous = 0;
    // Every event but the last is progress for the same job: not done, no error.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        json::Value payload = parse_or_fail(events[i].payload);
        EXPECT_EQ(*payload.find("jobId")->as_string(), job);
        EXPECT_FALSE(*payload.find("done")->as_bool());
        EXPECT_TRUE(payload.find("error")->is_null());
        const json::Number* n = payload.find("percent")->as_number();
        ASSERT_TRUE(n) << events[i].payload;
        // A whole percent arrives as an unsigned integer and a fractional one as a float, so both
        // kinds are read.
        double percent = n->kind == json::Number::Kind::unsigned_integer ? static_cast<double>(n->u) : n->f;
        // Percentages never fall and stay at or below 100.
        EXPECT_GE(percent, previous);
        EXPECT_LE(percent, 100);
        previous = percent;
    }
    // The last event is exactly 100 and done, with a null error.
    EXPECT_EQ(events.back().payload, R"({"jobId":")" + job + R"(","percent":100,"done":true,"error":null})");
    // The overlay folder is left in place after a successful run; the test removes it itself.
    EXPECT_TRUE(std::filesystem::is_directory(testing::overlay_root() / job));

    // What ffmpeg wrote is a real 1 s 320x240 file with picture and sound.
    auto [probed, none] = testing::invoke("probe_media_file", "{\"path\":" + json::quote(output) + "}");
    ASSERT_TRUE(probed) << probed.error();
    EXPECT_TRUE(probed->find(R"("width":320,"height":240,"hasVideo":true,"hasAudio":true)") != std::string::npos)
        << *probed;
    std::filesystem::remove_all(testing::overlay_root() / job);
}

TEST_F(RenderCommand, AnFfmpegFailureGivesItsExitCodeAndTailInTheEventAndTheAnswer) {
    std::string job = fresh_job_id();
    std::string missing = (folder_ / "gone.mp4").string();
    auto [outcome, events] = testing::invoke(
        "render_project",
        testing::render_args(testing::one_clip_project(missing, 1), (folder_ / "out.mp4").string(), job));
    std::string failure = error_of(outcome);
    EXPECT_TRUE(failure.starts_with("ffmpeg exited with code 1: ")) << failure;
    // FFmpeg's own message about the missing input appears in the tail.
    EXPECT_NE(failure.find(missing + ": No such file or directory\n"), std::string::npos) << failure;
    // Only the final event is sent, with percent 0.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload,
              R"({"jobId":")" + job + R"(","percent":0,"done":true,"error":)" + json::quote(failure) + "}");
    // Nothing is left at the target path after the failure.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.mp4"));
    std::filesystem::remove_all(testing::overlay_root() / job);
}

TEST_F(RenderCommand, AnInvalidProjectAnswersTheReadersErrorWithoutEventOrFolder) {
    struct Case {
        std::string project;
        std::string error;
    };
    const Case cases[] = {
        {"project?", "invalid project JSON: expected value at line 1 column 1"},
        {R"({"schemaVersion":1})", "invalid project JSON: invalid type: integer `1`, expected a string at line 1 column 18"},
    };
    for (const Case& c : cases) {
        std::string job = fresh_job_id();
        auto [outcome, events] =
            testing::invoke("render_project", testing::render_args(c.project, (folder_ / "o.mp4").string(), job));
        // The reader's fault and its place follow "invalid project JSON: ". No event is sent and
        // no overlay folder is made.
        EXPECT_EQ(error_of(outcome), c.error);
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(std::filesystem::exists(testing::overlay_root() / job));
    }
}

TEST_F(RenderCommand, AnOutputPathWithANulCharacterIsRefusedBeforeAnythingIsCreated) {
    std::string job = fresh_job_id();
    // The NUL sits inside the string, so the path cannot be cut short at it; it is refused with
    // the whole path quoted.
    const std::string output = (folder_ / "nul.mp4").string() + std::string(1, '\0') + ".mkv";
    auto [outcome, events] =
        testing::invoke("render_project", testing::render_args(testing::one_clip_project(clip_, 1), output, job));
    EXPECT_EQ(error_of(outcome), "invalid output path " + json::quote(output) + ": it contains a NUL character");
    EXPECT_TRUE(events.empty());
    // Neither the part before the NUL nor the job's overlay folder is created.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "nul.mp4"));
    EXPECT_FALSE(std::filesystem::exists(testing::overlay_root() / job));
}

TEST_F(RenderCommand, AMediaPathWithANulCharacterIsNeverPassedCutShort) {
    std::string job = fresh_job_id();
    // A NUL inside a media path is caught as a whole argument when FFmpeg is started, rather than
    // passing only the part before it.
    const std::string media = clip_ + std::string(1, '\0') + "/x/other.mp4";
    std::string output = (folder_ / "out.mp4").string();
    auto [outcome, events] =
        testing::invoke("render_project", testing::render_args(testing::one_clip_project(media, 1), output, job));
    EXPECT_EQ(error_of(outcome), "failed to start ffmpeg: argument 12 contains a NUL character");
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(std::filesystem::exists(output));
    std::filesystem::remove_all(testing::overlay_root() / job);
}

TEST_F(RenderCommand, BadJobIdsAreRefusedBeforeAnythingIsCreated) {
    std::filesystem::path absolute = folder_ / "abs-job";
    struct Case {
        std::string job;
        std::filesystem::path must_not_exist;
    };
    // Each case names a path that a folder built from the unchecked id would reach: the parent of
    // the overlay root, an absolute folder, or a folder under the root.
    const Case cases[] = {
        {"..", testing::overlay_root().parent_path() / "clip.mp4"},
        {absolute.string(), absolute},
        {"sub\\dir", testing::overlay_root() / "sub\\dir"},
        {"nested/dir", testing::overlay_root() / "nested"},
    };
    for (const Case& c : cases) {
        auto [outcome, events] = testing::invoke(
            "render_project",
            testing::render_args(testing::one_clip_project(clip_, 1), (folder_ / "o.mp4").string(), c.job));
        EXPECT_TRUE(error_of(outcome).starts_with("invalid job id ")) << error_of(outcome);
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(std::filesystem::exists(c.must_not_exist)) << c.must_not_exist;
    }
    // No output is written for any of the refused ids.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "o.mp4"));
}

}  // namespace
}  // namespace tavelmoor
