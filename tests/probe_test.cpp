// probe_media_file: the fields read from ffprobe's output, the file name
// rule, the answer's JSON, and the whole command with the real ffprobe on
// media made at test time.

#include "commands/probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "command_harness.h"
#include "commands/windows_path.h"

namespace tavelmoor {
namespace {

using testing::invoke;
using testing::parse_or_fail;

// Each document is parsed and read with the name "clip.mp4", and all six fields are compared. The
// size comes only from the last video stream: in the third case 640x360 gives way to 1920x1080,
// while in the fourth the last video stream has no size, so both stay empty although an earlier
// stream had them. A size on an audio stream is ignored, and without an accepted duration the
// result holds 0.
TEST(ProbeOutput, ReadsDurationStreamsAndTheLastVideoStreamsSize) {
    struct Case {
        const char* document;
        double duration;
        std::optional<std::uint32_t> width, height;
        bool video, audio;
    };
    constexpr auto none = std::nullopt;
    // The size cases keep the low 32 bits of a 64-bit unsigned value: 4294967296 is 2^32 and reads
    // as 0, 18446744073709551615 reads as 4294967295, and 18446744073709551616 exceeds 64 bits, is
    // no plain unsigned integer and leaves the height empty. A duration text in exponent form is
    // accepted, as "1.5e1" gives 15, but "inf", "nan" and a leading space are not.
    const Case cases[] = {
        {R"({"streams":[{"codec_type":"video","width":1920,"height":1080},{"codec_type":"audio"}],
            "format":{"duration":"12.500000"}})", 12.5, 1920, 1080, true, true},
        {R"({"streams":[{"codec_type":"audio","width":5}],"format":{"duration":"3"}})", 3, none, none, false, true},
        {R"({"streams":[{"codec_type":"video","width":640,"height":360},
                        {"codec_type":"video","width":1920,"height":1080}]})", 0, 1920, 1080, true, false},
        {R"({"streams":[{"codec_type":"video","width":640,"height":360},{"codec_type":"video"}]})", 0, none, none,
         true, false},
        // Kinds are compared exactly; other kinds and non-texts are skipped.
        {R"({"streams":[{"codec_type":"Video","width":1},{"codec_type":"subtitle"},{"codec_type":1},{}]})", 0, none,
         none, false, false},
        {R"({"streams":{"codec_type":"video"}})", 0, none, none, false, false},
        {R"([{"codec_type":"video"}])", 0, none, none, false, false},
        // The duration must be a decimal text.
        {R"({"format":{"duration":12.5}})", 0, none, none, false, false},
        {R"({"format":{"duration":"N/A"}})", 0, none, none, false, false},
        {R"({"format":{"duration":" 12.5"}})", 0, none, none, false, false},
        {R"({"format":{"duration":"inf"}})", 0, none, none, false, false},
        {R"({"format":{"duration":"nan"}})", 0, none, none, false, false},
        {R"({"format":{"duration":"1.5e1"}})", 15, none, none, false, false},
        {R"({"format":"12.5"})", 0, none, none, false, false},
        // Sizes must be plain unsigned integers; they keep their low 32 bits.
        {R"({"streams":[{"codec_type":"video","width":1920.0,"height":"1080"}]})", 0, none, none, true, false},
        {R"({"streams":[{"codec_type":"video","width":-1,"height":1e3}]})", 0, none, none, true, false},
        {R"({"streams":[{"codec_type":"video","width":4294967296,"height":4294967295}]})", 0, 0, 4294967295u, true,
         false},
        {R"({"streams":[{"codec_type":"video","width":18446744073709551615,"height":18446744073709551616}]})", 0,
         4294967295u, none, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // The same name is passed for every case, so the name check shows that the JSON content
        // never changes it.
        ProbeResult r = read_probe_output(parse_or_fail(c.document), "clip.mp4");
        EXPECT_EQ(r.fileName, "clip.mp4");
        // Exact comparison holds because 12.5, 3 and 15 are exactly representable doubles.
        EXPECT_EQ(r.durationSeconds, c.duration);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.hasVideo, c.video);
        EXPECT_EQ(r.hasAudio, c.audio);
    }
}

// Only the name is under test, so the JSON is a default value. The cases show that both slash
// kinds separate components, trailing separators and "." are dropped, a bare root such as "C:\\"
// or a share root is answered whole, and after the "\\\\?\\" prefix a forward slash belongs to the
// name. A path ending in ".." is answered unchanged.
TEST(ProbeOutput, FileNameIsTheLastComponentUnderWindowsRules) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\Media\\clip.mp4", "clip.mp4"},
        {"C:/Media/clip.mp4", "clip.mp4"},
        {"C:\\Media\\", "Media"},
        {"C:\\Media/.\\", "Media"},
        {"C:\\", "C:\\"},
        {"C:", "C:"},
        {"\\\\server\\share\\", "\\\\server\\share\\"},
        {"\\\\server\\share\\take 1.mov", "take 1.mov"},
        {"\\\\?\\C:\\Media\\a/b.mp4", "a/b.mp4"},
        {"/home/user/Videos/clip.mp4", "clip.mp4"},
        {"clip.mp4", "clip.mp4"},
        {"Media/..", "Media/.."},
        {"/", "/"},
        {".", "."},
        {"", ""},
    };
    for (const Case& c : cases) {
        ProbeResult r = read_probe_output(json::Value{}, c.path);
        EXPECT_EQ(r.fileName, c.name) << c.path;
    }
}

// The keys come in a fixed order and quotes in the name are escaped. An empty width or height and
// a NaN duration become null, and a zero duration is written as 0 with no fraction.
TEST(ProbeOutput, SerializesAllSixKeysInOrder) {
    EXPECT_EQ(serialize_probe_result({"clip \"1\".mp4", 12.5, 1920, 1080, true, true}),
              R"({"fileName":"clip \"1\".mp4","durationSeconds":12.5,"width":1920,"height":1080,"hasVideo":true,"hasAudio":true})");
    EXPECT_EQ(serialize_probe_result({"a.wav", 0, std::nullopt, std::nullopt, false, true}),
              R"({"fileName":"a.wav","durationSeconds":0,"width":null,"height":null,"hasVideo":false,"hasAudio":true})");
    EXPECT_EQ(serialize_probe_result({"x", std::numeric_limits<double>::quiet_NaN(), 0, 4294967295u, true, false}),
              R"({"fileName":"x","durationSeconds":null,"width":0,"height":4294967295,"hasVideo":true,"hasAudio":false})");
}

// The command with the real ffprobe on files made by the real ffmpeg.
class ProbeCommand : public ::testing::Test {
protected:
    // Builds every media file once for the whole suite in a scratch folder. The cover image must
    // exist before song.mp3, which takes it as its attached picture and so gains a 200x150 video
    // stream. two videos.mkv maps the 640x360 stream first and the 320x240 one second, so the
    // expected size shows that the last video stream wins. notes.mp4 is plain text with a media
    // extension.
    static void SetUpTestSuite() {
        folder_ = new std::filesystem::path(testing::scratch_folder("probe"));
        testing::make_clip(*folder_ / "video with sound.mp4", 1);
        testing::make_media("-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1", *folder_ / "tone.wav");
        testing::make_media("-f lavfi -i color=blue:size=640x360:rate=25 -f lavfi -i color=red:size=320x240:rate=25 "
                            "-t 1 -map 0 -map 1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p",
                            *folder_ / "two videos.mkv");
        testing::make_media("-f lavfi -i color=green:size=200x150 -frames:v 1", *folder_ / "cover.png");
        testing::make_media("-f lavfi -i sine=sample_rate=44100 -i " + testing::shell_quote((*folder_ / "cover.png").string()) +
                                " -t 1 -map 0 -map 1 -c:a libmp3lame -c:v png -disposition:v attached_pic",
                            *folder_ / "song.mp3");
        std::ofstream(*folder_ / "notes.mp4") << "this is not a media file\n";
    }
    // Runs after the suite's last test, removing the folder with all the media before freeing the
    // path.
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*folder_);
        delete folder_;
    }
    static std::string path_of(const char* name) { return (*folder_ / name).string(); }
    // json::quote turns the path into a JSON string, so names with spaces still form a valid
    // argument object.
    static std::string args_for(const char* name) { return "{\"path\":" + json::quote(path_of(name)) + "}"; }
    // Heap-allocated in SetUpTestSuite and read by every helper, so the helpers work only between
    // suite setup and teardown.
    static std::filesystem::path* folder_;
};
std::filesystem::path* ProbeCommand::folder_ = nullptr;

TEST_F(ProbeCommand, AnswersTheProbeResultOfRealFiles) {
    struct Case {
        const char* file;
        std::optional<std::uint32_t> width, height;
        bool video, audio;
    };
    constexpr auto none = std::nullopt;
    const Case cases[] = {
        {"video with sound.mp4", 320, 240, true, true},
        {"tone.wav", none, none, false, true},
        {"two videos.mkv", 320, 240, true, false},
        {"song.mp3", 200, 150, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // invoke runs the command and returns its outcome together with the events it emitted; a
        // probe emits none.
        auto [outcome, events] = invoke("probe_media_file", args_for(c.file));
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_TRUE(events.empty());
        json::Value answer = parse_or_fail(*outcome);
        ProbeResult expected{c.file, 0, c.width, c.height, c.video, c.audio};
        // The duration is read back from the answer because the real files' lengths are only close
        // to one second. Its number may arrive as an unsigned integer or as a float, so both kinds
        // are turned into a double.
        const json::Number* number = answer.find("durationSeconds")->as_number();
        ASSERT_TRUE(number);
        double duration = number->kind == json::Number::Kind::unsigned_integer ? static_cast<double>(number->u) : number->f;
        EXPECT_NEAR(duration, 1.0, 0.1);
        // With the measured duration copied in, the whole answer must equal the serialized result
        // byte for byte, which also checks the bare file name and the key order.
        expected.durationSeconds = duration;
        EXPECT_EQ(*outcome, serialize_probe_result(expected));
    }
}

// Keys other than path, before or after it and of any type, do not disturb the command.
TEST_F(ProbeCommand, ExtraKeysAreIgnored) {
    auto [outcome, events] =
        invoke("probe_media_file", "{\"extra\":[1,2],\"path\":" + json::quote(path_of("tone.wav")) + ",\"more\":null}");
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(outcome->starts_with(R"({"fileName":"tone.wav",)")) << *outcome;
}

// Unreadable text, a missing file, an empty path and an option-like path all give the same
// message, which ends right after its colon. Were "-version" passed to ffprobe as an option, it
// would print its version and exit without error.
TEST_F(ProbeCommand, AFileThatFfprobeCannotReadAnswersItsExitError) {
    struct Case {
        std::string path;
    };
    // A path that looks like an option is still taken as a file.
    const Case cases[] = {{path_of("notes.mp4")}, {path_of("missing.mp4")}, {""}, {"-version"}};
    for (const Case& c : cases) {
        auto [outcome, events] = invoke("probe_media_file", "{\"path\":" + json::quote(c.path) + "}");
        EXPECT_EQ(testing::error_of(outcome), "ffprobe exited with an error: ") << c.path;
    }
}

TEST_F(ProbeCommand, APathWithANulCharacterIsRefusedBeforeFfprobeRuns) {
    // Cut at the NUL, the path would probe tone.wav and answer secret.txt.
    const std::string path = path_of("tone.wav") + std::string(1, '\0') + "/x/secret.txt";
    auto [outcome, events] = invoke("probe_media_file", "{\"path\":" + json::quote(path) + "}");
    EXPECT_EQ(testing::error_of(outcome), "invalid path " + json::quote(path) + ": it contains a NUL character");
    EXPECT_NE(json::quote(path).find("\\u0000"), std::string::npos);
    // No events show that the command stopped before running ffprobe.
    EXPECT_TRUE(events.empty());
}

// A non-object payload and a key that differs only in case count as a missing path; a wrong type
// is named by its JSON kind, with an integer's value shown.
TEST(ProbeArguments, APathThatIsMissingOrNotAStringIsRejectedBeforeFfprobeRuns) {
    struct Case {
        const char* args;
        const char* error;
    };
    const Case cases[] = {
        {"{}", "invalid args `path` for command `probe_media_file`: "
               "command probe_media_file missing required key path"},
        {"[\"/a.mp4\"]", "invalid args `path` for command `probe_media_file`: "
                         "command probe_media_file missing required key path"},
        {R"({"Path":"/a.mp4"})", "invalid args `path` for command `probe_media_file`: "
                                 "command probe_media_file missing required key path"},
        {R"({"path":null})", "invalid args `path` for command `probe_media_file`: invalid type: null, expected a string"},
        {R"({"path":42})",
         "invalid args `path` for command `probe_media_file`: invalid type: integer `42`, expected a string"},
        {R"({"path":["/a.mp4"]})",
         "invalid args `path` for command `probe_media_file`: invalid type: sequence, expected a string"},
        {R"({"path":{"file":"/a.mp4"}})",
         "invalid args `path` for command `probe_media_file`: invalid type: map, expected a string"},
    };
    for (const Case& c : cases) {
        auto [outcome, events] = invoke("probe_media_file", c.args);
        EXPECT_EQ(testing::error_of(outcome), c.error) << c.args;
    }
}

// Calls the platform directly to send raw bytes; even bytes spelling an empty object are refused,
// because the path key needs a JSON payload.
TEST(ProbeArguments, ARawBytePayloadIsRejected) {
    testing::EventLog log;
    Outcome outcome = platform::invoke_and_wait(log.host(), "probe_media_file", std::vector<std::uint8_t>{'{', '}'});
    EXPECT_EQ(testing::error_of(outcome),
              "invalid args `path` for command `probe_media_file`: command probe_media_file expected a value for key "
              "path but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace tavelmoor
