// The export's overlay folder in a temporary folder that other users share:
// created with its missing parents, readable by the user only, and refused
// when someone else got there first. Each test points TMPDIR at a fresh
// folder of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_harness.h"
#include "commands/render_command.h"
#include "project_fixture.h"

namespace tavelmoor {
namespace {

namespace fs = std::filesystem;

constexpr const char* project_without_tracks =
    R"({"schemaVersion":"1.0","id":"p","name":"n","fps":30,"resolution":{"width":320,"height":240},)"
    R"("mediaAssets":[],"tracks":[],"exportSettings":{"codec":"h264","qualityPreset":"low","fileName":"e.mp4"}})";

// The one-clip project of the harness with the fixture's text overlay (id o1)
// on its video clip.
std::string project_with_overlay() {
    std::string project = testing::one_clip_project("/media/clip.mp4", 1);
    project.replace(project.find("\"textOverlays\":[]"), 17, "\"textOverlays\":[" + testing::overlay_json + "]");
    return project;
}

mode_t mode_of(const fs::path& path) {
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class OverlayFolder : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = testing::scratch_folder("overlay-folder");
        const char* before = std::getenv("TMPDIR");
        if (before) saved_ = before;
        had_ = before != nullptr;
        use_temp(scratch_ / "tmp");
        fs::create_directories(scratch_ / "tmp");
    }
    void TearDown() override {
        if (had_) {
            ::setenv("TMPDIR", saved_.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        fs::remove_all(scratch_);
    }
    void use_temp(const fs::path& temp) {
        temp_ = temp;
        ::setenv("TMPDIR", temp.c_str(), 1);
    }
    fs::path base() const { return temp_ / "tavelmoor-videoeditor"; }
    // An export's target in the scratch folder, where its partial file goes too.
    std::string output() const { return (scratch_ / "out.mp4").string(); }

    fs::path scratch_;
    fs::path temp_;
    std::string saved_;
    bool had_ = false;
};

TEST_F(OverlayFolder, IsCreatedWithMissingParentsAndReadableByTheOwnerOnly) {
    use_temp(scratch_ / "not" / "there" / "yet");
    auto prepared = prepare_export(project_with_overlay(), output(), "job-1");
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_TRUE(fs::is_directory(base() / "job-1"));
    EXPECT_EQ(mode_of(base()), 0700u);
    EXPECT_EQ(mode_of(base() / "job-1"), 0700u);
    EXPECT_EQ(mode_of(base() / "job-1" / "o1.txt"), 0600u);
    std::ifstream written(base() / "job-1" / "o1.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "Hi \"there\"");

    // A second export with the same id reuses the folder once the first has
    // ended; while it runs, the id is refused.
    auto meanwhile = prepare_export(project_with_overlay(), output(), "job-1");
    ASSERT_FALSE(meanwhile);
    EXPECT_EQ(meanwhile.error(), "an export of job \"job-1\" is already running");
    prepared = std::unexpected("ended");
    auto again = prepare_export(project_with_overlay(), output(), "job-1");
    EXPECT_TRUE(again) << again.error();
}

TEST_F(OverlayFolder, AnExistingFolderOfTheUserIsMadePrivate) {
    fs::create_directory(base());
    ::chmod(base().c_str(), 0755);
    auto prepared = prepare_export(project_without_tracks, output(), "job-2");
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(mode_of(base()), 0700u);
}

TEST_F(OverlayFolder, APlantedSymbolicLinkIsRefusedAndNothingLandsWhereItPoints) {
    fs::path elsewhere = scratch_ / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, base());
    auto prepared = prepare_export(project_with_overlay(), output(), "job-3");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "unsafe overlay folder " + json::quote(base().string()) + ": it is a symbolic link");
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // A link to a file, and a dangling one, are refused the same way.
    fs::remove(base());
    fs::create_symlink(scratch_ / "nowhere", base());
    prepared = prepare_export(project_with_overlay(), output(), "job-3");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "unsafe overlay folder " + json::quote(base().string()) + ": it is a symbolic link");
    EXPECT_FALSE(fs::exists(scratch_ / "nowhere"));
}

TEST_F(OverlayFolder, AFolderOthersCanWriteToOrAFileIsRefused) {
    struct Case {
        mode_t mode;
        const char* problem;
    };
    const Case cases[] = {{0777, "other users can write to it"}, {0770, "other users can write to it"},
                          {0702, "other users can write to it"}};
    for (const Case& c : cases) {
        fs::create_directory(base());
        ::chmod(base().c_str(), c.mode);
        auto prepared = prepare_export(project_without_tracks, output(), "job-4");
        ASSERT_FALSE(prepared) << c.mode;
        EXPECT_EQ(prepared.error(), "unsafe overlay folder " + json::quote(base().string()) + ": " + c.problem);
        EXPECT_FALSE(fs::exists(base() / "job-4"));
        EXPECT_EQ(mode_of(base()), c.mode);
        fs::remove_all(base());
    }
    std::ofstream(base()) << "a file";
    auto prepared = prepare_export(project_without_tracks, output(), "job-4");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "unsafe overlay folder " + json::quote(base().string()) + ": it is not a folder");
}

TEST_F(OverlayFolder, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
    fs::create_directory(base());
    ::chmod(base().c_str(), 0700);
    ASSERT_EQ(::chown(base().c_str(), 65534, 65534), 0);
    auto prepared = prepare_export(project_without_tracks, output(), "job-5");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "unsafe overlay folder " + json::quote(base().string()) + ": it belongs to another user");
    EXPECT_FALSE(fs::exists(base() / "job-5"));
}

TEST_F(OverlayFolder, AJobIdTooLongForAFileNameIsRefusedBeforeAnythingIsCreated) {
    const std::string longest(255, 'j');
    auto accepted = prepare_export(project_without_tracks, output(), longest);
    EXPECT_TRUE(accepted) << accepted.error();
    EXPECT_TRUE(fs::is_directory(base() / longest));
    fs::remove_all(base());

    const std::string too_long(256, 'j');
    auto refused = prepare_export(project_without_tracks, output(), too_long);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid job id " + json::quote(too_long) + ": it is longer than 255 bytes");
    EXPECT_FALSE(fs::exists(base()));
}

TEST_F(OverlayFolder, AnOutputPathWithANulCharacterIsRefusedBeforeAnythingIsCreated) {
    const std::string output("/out/nul.mp4\0.mkv", 17);
    auto refused = prepare_export(project_without_tracks, output, "job-6");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid output path \"/out/nul.mp4\\u0000.mkv\": it contains a NUL character");
    EXPECT_FALSE(fs::exists(base()));
}

}  // namespace
}  // namespace tavelmoor
