// An export's answer tells the truth about its file: success only for a
// whole, playable MP4 at the target, whatever the target's name; a failure
// leaves the file that was at the target as it was; and an export of a job
// or to a target that is being exported is refused while the first runs.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "command_harness.h"
#include "export_media.h"

namespace tavelmoor {
namespace {

namespace fs = std::filesystem;
using testing::error_of;

std::string read_whole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string fresh_job_id() {
    static int counter = 0;
    return "outcome-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Nothing of the export's own is left beside the target.
void expect_no_partial_file(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tavelmoor-")) << entry.path();
}

class ExportOutcome : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testing::scratch_folder("export-outcome");
        clip_ = (folder_ / "clip.mp4").string();
        testing::make_clip(clip_, 2);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    std::string clip_;
};

TEST_F(ExportOutcome, TheTargetsNameNeverChangesTheFormat) {
    for (const char* name : {"film.mkv", "film", "film.MP4"}) {
        const std::string output = (folder_ / name).string();
        const std::string job = fresh_job_id();
        auto [outcome, events] = testing::invoke("render_project",
                                                 testing::render_args(testing::one_clip_project(clip_, 2), output, job));
        ASSERT_TRUE(outcome) << name << ": " << outcome.error();
        EXPECT_EQ(*outcome, json::quote(output));
        const std::string format = testing::run_for_output(
            {testing::ffprobe, "-v", "error", "-show_entries", "format=format_name", "-of", "default=nw=1:nk=1", output});
        EXPECT_EQ(format, "mov,mp4,m4a,3gp,3g2,mj2\n") << name;
        fs::remove_all(testing::overlay_root() / job);
    }
    expect_no_partial_file(folder_);
}

TEST_F(ExportOutcome, AFailedExportLeavesTheEarlierFileAtTheTarget) {
    const fs::path output = folder_ / "earlier.mp4";
    std::ofstream(output) << "the user's earlier export";
    const std::string job = fresh_job_id();
    auto [outcome, events] = testing::invoke(
        "render_project",
        testing::render_args(testing::one_clip_project((folder_ / "missing.mp4").string(), 2), output.string(), job));
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().starts_with("ffmpeg exited with code 1: ")) << outcome.error();
    EXPECT_EQ(read_whole(output), "the user's earlier export");
    expect_no_partial_file(folder_);
    fs::remove_all(testing::overlay_root() / job);
}

// A full disk: FFmpeg complains that it cannot write its file's index and
// may still exit with 0. The answer is an error, and the earlier file stays.
TEST_F(ExportOutcome, AFullDiskIsAnErrorAndTheEarlierFileStays) {
    const fs::path disk = folder_ / "small-disk";
    fs::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=48k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    const fs::path output = disk / "film.mp4";
    const std::string earlier(36'000, 'x');
    std::ofstream(output) << earlier;
    const std::string job = fresh_job_id();
    auto [outcome, events] = testing::invoke(
        "render_project", testing::render_args(testing::one_clip_project(clip_, 2), output.string(), job));
    EXPECT_FALSE(outcome) << "answered " << (outcome ? *outcome : "");
    if (!outcome) {
        EXPECT_NE(outcome.error().find("No space left on device"), std::string::npos) << outcome.error();
        ASSERT_FALSE(events.empty());
        EXPECT_NE(events.back().payload.find("\"done\":true,\"error\":\""), std::string::npos) << events.back().payload;
    }
    EXPECT_TRUE(read_whole(output) == earlier) << "the earlier file changed";
    expect_no_partial_file(disk);
    ::umount(disk.c_str());
    fs::remove_all(testing::overlay_root() / job);
}

TEST_F(ExportOutcome, ASecondExportOfARunningJobOrToARunningTargetIsRefused) {
    // Long enough to be still running when the others ask.
    const std::string long_clip = (folder_ / "long.mp4").string();
    testing::make_clip(long_clip, 20, "640x360");
    const std::string project = testing::one_clip_project(long_clip, 20);
    const std::string output = (folder_ / "film.mp4").string();
    const std::string job = fresh_job_id();
    testing::EventLog log;
    auto first = testing::invoke_async(log.host(), "render_project", testing::render_args(project, output, job));
    // Once FFmpeg reports progress, the first export runs; both refusals come
    // long before it can have ended.
    for (int i = 0; i < 600 && log.events().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(log.events().empty()) << "the first export never started";
    const auto same_job = testing::invoke("render_project",
                                          testing::render_args(project, (folder_ / "other.mp4").string(), job));
    EXPECT_EQ(error_of(same_job.outcome), "an export of job " + json::quote(job) + " is already running");
    const std::string other_job = fresh_job_id();
    const auto same_target = testing::invoke(
        "render_project", testing::render_args(project, (folder_ / "." / "film.mp4").string(), other_job));
    EXPECT_EQ(error_of(same_target.outcome),
              "an export to " + json::quote((folder_ / "." / "film.mp4").string()) + " is already running");
    EXPECT_TRUE(same_job.events.empty());
    EXPECT_TRUE(same_target.events.empty());
    ASSERT_EQ(first.wait_for(std::chrono::seconds(240)), std::future_status::ready);
    const Outcome answer = first.get();
    EXPECT_TRUE(answer) << answer.error();
    EXPECT_FALSE(fs::exists(folder_ / "other.mp4"));

    // Once it has ended, the job and the target are free again.
    auto again = testing::invoke("render_project", testing::render_args(testing::one_clip_project(clip_, 2), output, job));
    EXPECT_TRUE(again.outcome) << again.outcome.error();
    fs::remove_all(testing::overlay_root() / job);
    fs::remove_all(testing::overlay_root() / other_job);
}

}  // namespace
}  // namespace tavelmoor
