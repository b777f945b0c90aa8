// An export never writes over one of its own media files, however the output
// path spells it; any other output exports as before.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_harness.h"
#include "commands/render_command.h"
#include "export_media.h"
#include "invoke_tool.h"

namespace tavelmoor {
namespace {

namespace fs = std::filesystem;

// Reads the bytes in binary mode, so any change shows in the comparison with original_. A file
// that cannot be opened reads as an empty string, which never equals the non-empty snapshot.
std::string read_whole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names the output and the input as they were spelled, not resolved. For the asset given as
// "<folder>/linked/clip.mp4" with output media_, the expected text is refusal(media_,
// "<folder>/linked/clip.mp4").
std::string refusal(const std::string& output, const std::string& input) {
    return "the output file " + json::quote(output) + " is one of the export's own media files: " + json::quote(input);
}

// <folder>/media/clip.mp4, with other ways to name it: a linked folder, a
// hard link and a link to the file.
class OwnInputs : public ::testing::Test {
protected:
    // Makes one media file and three other names for it: a symlinked folder, a hard link and a
    // link to the file. other_ is a byte-for-byte copy that is a different file. The snapshot must
    // be non-empty for the later comparisons to mean anything.
    void SetUp() override {
        folder_ = testing::scratch_folder("own-inputs");
        fs::create_directories(folder_ / "media");
        media_ = (folder_ / "media" / "clip.mp4").string();
        testing::make_clip(media_, 1);
        other_ = (folder_ / "media" / "other.mp4").string();
        fs::copy_file(media_, other_);
        fs::create_directory_symlink(folder_ / "media", folder_ / "linked");
        fs::create_hard_link(media_, folder_ / "hard.mp4");
        fs::create_symlink(media_, folder_ / "to-clip.mp4");
        original_ = read_whole(media_);
        ASSERT_FALSE(original_.empty());
    }
    // remove_all deletes the links themselves, not their targets; the real files go with the
    // folder.
    void TearDown() override { fs::remove_all(folder_); }

    // Plain concatenation, not a path join, so the spelling stays as written:
    // at("//media//clip.mp4") gives "<folder>//media//clip.mp4".
    std::string at(std::string_view rest) const { return folder_.string() + std::string(rest); }

    // The process id plus a counter shared by every test in the process gives each export its own
    // job name, such as "own-inputs-<pid>-0" then "-1". The overlay folder checked afterwards
    // therefore belongs to that one call.
    static std::string fresh_job_id() {
        static int counter = 0;
        return "own-inputs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    }

    fs::path folder_;
    std::string media_;
    std::string other_;
    std::string original_;
};

// For each spelling the refusal text is exact and no events arrive. The job's overlay folder is
// never made, so the check runs before the graph is built. The media stays byte-for-byte as it
// was.
TEST_F(OwnInputs, AnOutputThatIsAMediaFileByAnySpellingIsRefusedBeforeAnythingIsCreated) {
    struct Case {
        std::string asset_path;
        std::string output;
    };
    // The first seven cases name the same file seven ways: the path itself, the folder link, the
    // hard link and the file link, then doubled separators, dot segments and a parent step through
    // the link.
    const Case cases[] = {
        {media_, media_},
        {media_, at("/linked/clip.mp4")},
        {media_, at("/hard.mp4")},
        {media_, at("/to-clip.mp4")},
        {media_, at("//media//clip.mp4")},
        {media_, at("/./media/./clip.mp4")},
        {media_, at("/linked/../media/clip.mp4")},
        // The asset's own path may be the roundabout one.
        {at("/linked/clip.mp4"), media_},
    };
    for (const Case& c : cases) {
        const std::string job = fresh_job_id();
        auto [outcome, events] = testing::invoke(
            "render_project", testing::render_args(testing::one_clip_project(c.asset_path, 1), c.output, job));
        EXPECT_EQ(testing::error_of(outcome), refusal(c.output, c.asset_path));
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(fs::exists(testing::overlay_root() / job)) << c.output;
        EXPECT_TRUE(read_whole(media_) == original_) << "the media file changed: " << c.output;
    }

    // Any used asset counts, not only the first: here the second one's file
    // is the output, and it is that file the answer names.
    const std::string project = testing::project_document(
        {{"a1", other_, 1}, {"a2", media_, 1}}, {{0, 1, 0, "a1"}, {1, 2, 0, "a2"}}, {{0, 2, 0, "a1"}});
    // On success the comparison gets "(prepared)". An export that should have been refused then
    // fails with a readable value, without reading an error that is not there.
    auto prepared = prepare_export(project, at("/linked/clip.mp4"), fresh_job_id());
    EXPECT_EQ(prepared ? std::string("(prepared)") : prepared.error(), refusal(at("/linked/clip.mp4"), media_));
    EXPECT_TRUE(read_whole(media_) == original_) << "the media file changed";

    // So does an imported file that no clip uses yet.
    const std::string unused =
        testing::project_document({{"a1", media_, 1}, {"unused", other_, 1}}, {{0, 1, 0, "a1"}}, {});
    // other_ belongs only to the asset that no clip uses, so both names in the refusal are other_.
    prepared = prepare_export(unused, other_, fresh_job_id());
    EXPECT_EQ(prepared ? std::string("(prepared)") : prepared.error(), refusal(other_, other_));
}

TEST_F(OwnInputs, EveryOtherOutputIsPrepared) {
    std::ofstream(folder_ / "old-export.mp4") << "an earlier export";
    struct Case {
        std::string what;
        std::string project;
        std::string output;
    };
    // The copy shows that equal content is not enough for a refusal. The missing asset shows that
    // the check does not need the asset file to exist.
    const Case cases[] = {
        {"an existing file that is no input", testing::one_clip_project(media_, 1), at("/old-export.mp4")},
        {"a copy of the input", testing::one_clip_project(media_, 1), other_},
        {"an asset file that is not there", testing::one_clip_project(at("/missing.mp4"), 1), at("/old-export.mp4")},
    };
    for (const Case& c : cases) {
        const std::string job = fresh_job_id();
        auto prepared = prepare_export(c.project, c.output, job);
        EXPECT_TRUE(prepared) << c.what << ": " << (prepared ? "" : prepared.error());
        if (prepared) {
            // The last run writes to the partial file behind a "file:" prefix, so FFmpeg opens it
            // as a plain file whatever its name holds.
            EXPECT_EQ(prepared->runs.back().ffmpeg_args.back(), "file:" + prepared->partial_path) << c.what;
            fs::remove(prepared->partial_path);
        }
        fs::remove_all(testing::overlay_root() / job);
    }
}

// FFmpeg reads "name:..." as a protocol and "-" as a pipe. Every path of an
// export is the file it names: a spelling that names no file fails with a
// clear text, one that names a plain file writes that file, and no source is
// ever touched.
TEST_F(OwnInputs, ProtocolSpellingsAreFilesAndNeverReachAnotherFile) {
    struct Case {
        std::string asset_path;
        std::string output;
        const char* answer_starts;  // "ok" for a plain file written
    };
    // Taken as paths, the prefixed outputs name folders that do not exist, so creating the
    // export's file beside them fails. "-" and "pipe:2.mkv" inside the scratch folder are ordinary
    // file names and are written. The protocol, pipe and "file:" inputs name no file, so FFmpeg
    // fails on them.
    const Case cases[] = {
        {media_, "tee:" + media_, "failed to create the export's file beside"},
        {media_, "file:" + media_, "failed to create the export's file beside"},
        {media_, at("/-"), "ok"},
        {media_, at("/pipe:2.mkv"), "ok"},
        {"async:file:" + media_, media_, "ffmpeg exited with code 1:"},
        {"-", at("/from-dash.mp4"), "ffmpeg exited with code 1:"},
        {"pipe:0", at("/from-pipe.mp4"), "ffmpeg exited with code 1:"},
        {"file:" + at("/hard.mp4"), at("/export.mp4"), "ffmpeg exited with code 1:"},
    };
    for (const Case& c : cases) {
        const std::string job = fresh_job_id();
        const fs::path args_file = folder_ / "args.json";
        // Runs the built tool as its own process; the last line it prints is the JSON answer.
        const testing::ToolRun run = testing::run_tool(
            testing::built_tool, "render_project",
            testing::render_args(testing::one_clip_project(c.asset_path, 1), c.output, job), &args_file, 60);
        ASSERT_FALSE(run.lines.empty()) << c.asset_path << " -> " << c.output;
        const std::string& answer = run.lines.back();
        // "ok" asks for the success answer and a real one-second video at the output. Any other
        // text must only begin the error, whose tail may vary.
        if (std::string_view(c.answer_starts) == "ok") {
            EXPECT_EQ(answer, "{\"ok\":" + json::quote(c.output) + "}");
            EXPECT_NEAR(testing::probe(c.output).duration, 1, 0.05) << c.output;
        } else {
            EXPECT_TRUE(answer.starts_with("{\"error\":\"" + std::string(c.answer_starts))) << answer;
        }
        EXPECT_TRUE(read_whole(media_) == original_) << "the media file changed: " << c.asset_path << " -> " << c.output;
        fs::remove_all(testing::overlay_root() / job);
    }
}

// A new file reached through the linked folder exports normally. A path is refused only when it
// names an input itself.
TEST_F(OwnInputs, ANewOutputBesideTheMediaExportsAndTheMediaStaysAsItWas) {
    const std::string job = fresh_job_id();
    const std::string output = at("/linked/export.mp4");
    const fs::path args_file = folder_ / "args.json";
    const testing::ToolRun run =
        testing::run_tool(testing::built_tool, "render_project",
                          testing::render_args(testing::one_clip_project(media_, 1), output, job), &args_file, 60);
    ASSERT_FALSE(run.lines.empty()) << "exit status " << run.status;
    EXPECT_EQ(run.lines.back(), "{\"ok\":" + json::quote(output) + "}");
    EXPECT_NEAR(testing::probe(output).duration, 1, 0.05);
    EXPECT_TRUE(read_whole(media_) == original_) << "the media file changed";
    fs::remove_all(testing::overlay_root() / job);
}

}  // namespace
}  // namespace tavelmoor
