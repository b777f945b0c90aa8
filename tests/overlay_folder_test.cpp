// The export's job folder in a temporary folder that other users share:
// created with its missing parents, readable by the user only, in a folder
// of the user's own where others can create names too, and refused when
// someone else got there first. Each test points TMPDIR at a fresh folder of
// its own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_harness.h"
#include "commands/job_folder.h"
#include "commands/render_command.h"
#include "invoke_tool.h"
#include "project_fixture.h"

namespace tavelmoor {
namespace {

namespace fs = std::filesystem;

// A project with no media and no tracks, so prepare_export has no overlay files to write and only
// the folder handling is exercised.
constexpr const char* project_without_tracks =
    R"({"schemaVersion":"1.0","id":"p","name":"n","fps":30,"resolution":{"width":320,"height":240},)"
    R"("mediaAssets":[],"tracks":[],"exportSettings":{"codec":"h264","qualityPreset":"low","fileName":"e.mp4"}})";

// The one-clip project of the harness with the fixture's text overlay (id o1)
// on its video clip.
std::string project_with_overlay() {
    std::string project = testing::one_clip_project("/media/clip.mp4", 1);
    // 17 is the length of "\"textOverlays\":[]". The empty array is swapped for one holding the
    // fixture's overlay. If the text were absent, find would give npos and replace would throw.
    project.replace(project.find("\"textOverlays\":[]"), 17, "\"textOverlays\":[" + testing::overlay_json + "]");
    return project;
}

mode_t mode_of(const fs::path& path) {
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    // Keeps the permission, setuid, setgid and sticky bits so 01777 compares as written; lstat
    // describes a link itself rather than its target.
    return info.st_mode & 07777;
}

// Each test gets its own scratch folder with TMPDIR pointed inside it, and the caller's TMPDIR is
// put back afterwards.
class OverlayFolder : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = testing::scratch_folder("overlay-folder");
        const char* before = std::getenv("TMPDIR");
        if (before) saved_ = before;
        // had_ tells an unset TMPDIR apart from one set to an empty string, so TearDown either
        // unsets it or restores the saved text.
        had_ = before != nullptr;
        use_temp(scratch_ / "tmp");
        // use_temp only sets the variable. This creates the default temporary folder, while tests
        // that call use_temp again decide for themselves whether theirs exists.
        fs::create_directories(scratch_ / "tmp");
    }
    void TearDown() override {
        if (had_) {
            ::setenv("TMPDIR", saved_.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        // Removes everything the test made, including export folders under the scratch TMPDIR.
        fs::remove_all(scratch_);
    }
    void use_temp(const fs::path& temp) {
        temp_ = temp;
        ::setenv("TMPDIR", temp.c_str(), 1);
    }
    // The export folder's path when the temporary folder is not shared with other users; in a
    // shared one the name gains a suffix of the user id.
    fs::path base() const { return temp_ / "tavelmoor-videoeditor"; }
    // An export's target in the scratch folder, where its partial file goes too.
    std::string output() const { return (scratch_ / "out.mp4").string(); }

    fs::path scratch_;
    fs::path temp_;
    std::string saved_;
    bool had_ = false;
};

TEST_F(OverlayFolder, IsCreatedWithMissingParentsAndReadableByTheOwnerOnly) {
    // Three missing levels lie above the export folder, and prepare_export must create them all.
    use_temp(scratch_ / "not" / "there" / "yet");
    auto prepared = prepare_export(project_with_overlay(), output(), "job-1");
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_TRUE(fs::is_directory(base() / "job-1"));
    EXPECT_EQ(mode_of(base()), 0700u);
    EXPECT_EQ(mode_of(base() / "job-1"), 0700u);
    EXPECT_EQ(mode_of(base() / "job-1" / "o1.txt"), 0600u);
    std::ifstream written(base() / "job-1" / "o1.txt");
    // The overlay file holds the overlay's text as plain bytes, with its quotes unescaped.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "Hi \"there\"");

    // A second export with the same id reuses the folder once the first has
    // ended; while it runs, the id is refused.
    auto meanwhile = prepare_export(project_with_overlay(), output(), "job-1");
    // prepared still holds the first export, so its job id counts as running.
    ASSERT_FALSE(meanwhile);
    EXPECT_EQ(meanwhile.error(), "an export of job \"job-1\" is already running");
    // Replacing prepared destroys the first export, which ends it and frees the id for the next
    // call.
    prepared = std::unexpected("ended");
    auto again = prepare_export(project_with_overlay(), output(), "job-1");
    EXPECT_TRUE(again) << again.error();
}

TEST_F(OverlayFolder, AnExistingFolderOfTheUserIsMadePrivate) {
    fs::create_directory(base());
    ::chmod(base().c_str(), 0755);
    auto prepared = prepare_export(project_without_tracks, output(), "job-2");
    ASSERT_TRUE(prepared) << prepared.error();
    // An existing folder of the user's with read access for others is tightened to 0700 rather
    // than refused.
    EXPECT_EQ(mode_of(base()), 0700u);
}

TEST_F(OverlayFolder, APlantedSymbolicLinkIsRefusedAndNothingLandsWhereItPoints) {
    fs::path elsewhere = scratch_ / "elsewhere";
    fs::create_directory(elsewhere);
    // base() is a link to a folder of the user's. prepare_export must refuse it without following
    // it, which elsewhere being empty afterwards shows.
    fs::create_directory_symlink(elsewhere, base());
    auto prepared = prepare_export(project_with_overlay(), output(), "job-3");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "unsafe export folder " + json::quote(base().string()) + ": it is a symbolic link");
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // A link to a file, and a dangling one, are refused the same way.
    fs::remove(base());
    // scratch_/nowhere does not exist, so this link dangles; prepare_export must refuse it before
    // creating anything through it.
    fs::create_symlink(scratch_ / "nowhere", base());
    prepared = prepare_export(project_with_overlay(), output(), "job-3");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "unsafe export folder " + json::quote(base().string()) + ": it is a symbolic link");
    EXPECT_FALSE(fs::exists(scratch_ / "nowhere"));
}

TEST_F(OverlayFolder, AFolderOthersCanWriteToOrAFileIsRefused) {
    struct Case {
        mode_t mode;
        const char* problem;
    };
    // Group write and other write are both refused, and the refused folder's mode is left as it
    // was.
    const Case cases[] = {{0777, "other users can write to it"}, {0770, "other users can write to it"},
                          {0702, "other users can write to it"}};
    for (const Case& c : cases) {
        fs::create_directory(base());
        ::chmod(base().c_str(), c.mode);
        auto prepared = prepare_export(project_without_tracks, output(), "job-4");
        ASSERT_FALSE(prepared) << c.mode;
        EXPECT_EQ(prepared.error(), "unsafe export folder " + json::quote(base().string()) + ": " + c.problem);
        EXPECT_FALSE(fs::exists(base() / "job-4"));
        EXPECT_EQ(mode_of(base()), c.mode);
        fs::remove_all(base());
    }
    // A regular file in the export folder's place is refused with its own reason.
    std::ofstream(base()) << "a file";
    auto prepared = prepare_export(project_without_tracks, output(), "job-4");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "unsafe export folder " + json::quote(base().string()) + ": it is not a folder");
}

TEST_F(OverlayFolder, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
    fs::create_directory(base());
    ::chmod(base().c_str(), 0700);
    // The folder is private but owned by the account 65534, so ownership alone decides the
    // refusal.
    ASSERT_EQ(::chown(base().c_str(), 65534, 65534), 0);
    auto prepared = prepare_export(project_without_tracks, output(), "job-5");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "unsafe export folder " + json::quote(base().string()) + ": it belongs to another user");
    EXPECT_FALSE(fs::exists(base() / "job-5"));
}

TEST_F(OverlayFolder, AJobIdTooLongForAFileNameIsRefusedBeforeAnythingIsCreated) {
    const std::string longest(255, 'j');
    auto accepted = prepare_export(project_without_tracks, output(), longest);
    EXPECT_TRUE(accepted) << accepted.error();
    // 255 bytes is the longest id accepted, and it becomes the job folder's name.
    EXPECT_TRUE(fs::is_directory(base() / longest));
    fs::remove_all(base());

    const std::string too_long(256, 'j');
    auto refused = prepare_export(project_without_tracks, output(), too_long);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid job id " + json::quote(too_long) + ": it is longer than 255 bytes");
    // One byte more is refused before even the export folder exists.
    EXPECT_FALSE(fs::exists(base()));
}

TEST_F(OverlayFolder, AnOutputPathWithANulCharacterIsRefusedBeforeAnythingIsCreated) {
    // The explicit length keeps the NUL and the bytes after it in the string.
    const std::string output("/out/nul.mp4\0.mkv", 17);
    auto refused = prepare_export(project_without_tracks, output, "job-6");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid output path \"/out/nul.mp4\\u0000.mkv\": it contains a NUL character");
    EXPECT_FALSE(fs::exists(base()));
}

TEST_F(OverlayFolder, WhereOthersShareTheTemporaryFolderEachUserHasAnExportFolderOfTheirOwn) {
    const std::string own = "tavelmoor-videoeditor";
    // In a shared temporary folder the export folder's name gains the effective user id, e.g.
    // tavelmoor-videoeditor-1000 for uid 1000.
    const std::string of_this_user = own + "-" + std::to_string(::geteuid());
    struct Case {
        mode_t mode;
        std::string export_folder;  // empty: refused with `problem`
        std::string problem;
    };
    // A temporary folder that others can write to is accepted only with the sticky bit, and then
    // the per-user name is used. A 0755 folder counts as the user's own, since others cannot
    // create names in it.
    const Case cases[] = {
        {0700, own, ""},
        {0755, own, ""},
        {01777, of_this_user, ""},  // as /tmp
        {01770, of_this_user, ""},
        {0777, "", "other users can write to it and it is not sticky"},
        {0775, "", "other users can write to it and it is not sticky"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(temp_.c_str(), c.mode), 0);
        auto prepared = prepare_export(project_without_tracks, "/out.mp4", "job-7");
        // overlay_folder_for_job must report the same folder, or the same error text, as
        // prepare_export.
        auto reported = overlay_folder_for_job("job-7");
        if (c.export_folder.empty()) {
            ASSERT_FALSE(prepared) << c.mode;
            const std::string text = "unsafe temporary folder " + json::quote(temp_.string()) + ": " + c.problem;
            EXPECT_EQ(prepared.error(), text);
            EXPECT_EQ(reported.error(), text);
            // A refusal leaves nothing behind in the temporary folder.
            EXPECT_TRUE(fs::is_empty(temp_)) << c.mode;
        } else {
            ASSERT_TRUE(prepared) << c.mode << ": " << prepared.error();
            EXPECT_EQ(reported, temp_ / c.export_folder / "job-7");
            EXPECT_TRUE(fs::is_directory(temp_ / c.export_folder / "job-7")) << c.mode;
            EXPECT_EQ(mode_of(temp_ / c.export_folder), 0700u) << c.mode;
        }
        EXPECT_EQ(mode_of(temp_), c.mode) << "the temporary folder is left as it is";
        ::chmod(temp_.c_str(), 0700);
        // Clears both possible export folders, so each case starts from an empty temporary folder.
        fs::remove_all(temp_ / own);
        fs::remove_all(temp_ / of_this_user);
    }
}

TEST_F(OverlayFolder, ATemporaryFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
    ASSERT_EQ(::chmod(temp_.c_str(), 0755), 0);
    // The temporary folder is not writable by others, so only its owner causes the refusal.
    ASSERT_EQ(::chown(temp_.c_str(), 65534, 65534), 0);
    auto prepared = prepare_export(project_without_tracks, "/out.mp4", "job-8");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "unsafe temporary folder " + json::quote(temp_.string()) + ": it belongs to another user");
    EXPECT_TRUE(fs::is_empty(temp_));
}

TEST_F(OverlayFolder, FailuresNameTheFolderThatCouldNotBeMade) {
    // A file where a folder belongs, at each of the three levels.
    const fs::path blocked = scratch_ / "blocked";
    // blocked is a regular file, so creating blocked/tmp fails, and the error carries the system's
    // "Not a directory" text.
    std::ofstream(blocked) << "a file";
    use_temp(blocked / "tmp");
    auto prepared = prepare_export(project_without_tracks, "/out.mp4", "job-9");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "failed to create the temporary folder " + json::quote(temp_.string()) + ": Not a directory");

    use_temp(scratch_ / "tmp");
    fs::create_directory(base());
    // A file at the job folder's path is refused as not a folder, not replaced.
    std::ofstream(base() / "job-9") << "a file";
    prepared = prepare_export(project_without_tracks, "/out.mp4", "job-9");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "unsafe job folder " + json::quote((base() / "job-9").string()) + ": it is not a folder");

    // A temporary folder so deep that only the job folder's path is too
    // long for the system.
    fs::path deep = scratch_;
    while (deep.string().size() < 3850) deep /= std::string(100, 'd');
    // Each loop step adds 101 bytes and stops at 3,850 bytes or more. The export folder's path
    // stays well under 4,100 bytes, while appending the 255-byte id pushes the job folder's path
    // past it.
    use_temp(deep);
    const std::string longest_id(255, 'j');
    prepared = prepare_export(project_without_tracks, "/out.mp4", longest_id);
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(),
              "failed to create the job folder " + json::quote((base() / longest_id).string()) + ": File name too long");
    // The export folder was still made, so the failure happens only at the job level.
    EXPECT_TRUE(fs::is_directory(base()));
}

TEST_F(OverlayFolder, TwoUsersExportIntoOneSharedTemporaryFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    // Shared as /tmp is, and another user made the plain folder name first.
    ASSERT_EQ(::chmod(temp_.c_str(), 01777), 0);
    // scratch_ must be searchable by the other user, or the tool run as nobody could not reach
    // temp_.
    ASSERT_EQ(::chmod(scratch_.c_str(), 0755), 0);
    fs::create_directory(base());
    // The plain name belongs to nobody. Because the folder is shared, each user works under a
    // per-uid name, so that folder does not get in the way.
    ASSERT_EQ(::chown(base().c_str(), 65534, 65534), 0);

    auto ours = prepare_export(project_without_tracks, (temp_ / "ours.mp4").string(), "job-10");
    ASSERT_TRUE(ours) << ours.error();
    EXPECT_TRUE(fs::is_directory(temp_ / ("tavelmoor-videoeditor-" + std::to_string(::geteuid())) / "job-10"));

    // The same export by the user nobody, through the real tool.
    const fs::path as_nobody = scratch_ / "as-nobody";
    // A script that runs the built tool as uid and gid 65534 with no supplementary groups, passing
    // its arguments through.
    std::ofstream(as_nobody) << "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups "
                             << testing::shell_quote(testing::built_tool.string()) << " \"$@\"\n";
    // Only the owner may read or run the script; setpriv inside it does the switch of user.
    fs::permissions(as_nobody, fs::perms::owner_all);
    const std::string output = (temp_ / "theirs.mp4").string();
    testing::ToolRun theirs = testing::run_tool(
        as_nobody, "render_project", testing::render_args(project_without_tracks, output, "job-10"), nullptr, 120);
    ASSERT_FALSE(theirs.lines.empty());
    // The tool's last output line must report success with the output path.
    EXPECT_EQ(theirs.lines.back(), "{\"ok\":" + json::quote(output) + "}");
    EXPECT_EQ(theirs.status, 0);
    const fs::path their_job = temp_ / "tavelmoor-videoeditor-65534" / "job-10";
    struct stat info{};
    ASSERT_EQ(::stat(their_job.c_str(), &info), 0);
    // The other user's job folder, under its own per-uid name, must be owned by it, with a private
    // parent folder.
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(mode_of(their_job.parent_path()), 0700u);
}

}  // namespace
}  // namespace tavelmoor
