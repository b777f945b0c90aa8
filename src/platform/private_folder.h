#pragma once
// Folders of the user's own in a temporary folder that other users share
// (/tmp). Whoever creates a name there first owns it, so a folder that is
// already there is only used when it is a real folder of this user that no
// one else can write to; it is then made readable by its owner only, as a
// new one is.

#include <expected>
#include <filesystem>
#include <string>

namespace tavelmoor::platform {

// The system's temporary folder: TMPDIR (or TMP, TEMP, TEMPDIR), else /tmp.
// Unlike std::filesystem::temp_directory_path it need not exist yet.
std::filesystem::path temporary_folder();

// Why a folder cannot be used: the operating system could not create or open
// it (text: its reason), or it is there and unsafe (text: the folder's path
// and why it is refused, the whole user's text).
struct FolderProblem {
    bool unsafe = false;
    std::string text;
};

// Creates `folder` with mode 0700, or checks an existing one as above and
// sets its mode to 0700. Its parent must exist.
std::expected<void, FolderProblem> make_private_folder(const std::filesystem::path& folder);

}  // namespace tavelmoor::platform
