#pragma once
// Folders of the user's own in a temporary folder that other users may
// share (/tmp). Whoever creates a name there first owns it, so a folder that
// is already there is only used when it is a real folder of this user that
// no one else can write to; it is then made readable by its owner only, as
// a new one is.

#include <expected>
#include <filesystem>
#include <string>

namespace tavelmoor::platform {

// The system's temporary folder: TMPDIR (or TMP, TEMP, TEMPDIR), else /tmp.
// Unlike std::filesystem::temp_directory_path it need not exist yet.
std::filesystem::path temporary_folder();

// Why a folder cannot be used: the operating system could not create, open
// or look at it (text: its reason), or it is there and unsafe (text: why
// it is refused, such as "it belongs to another user").
struct FolderProblem {
    bool unsafe = false;
    std::string text;
};

// How a temporary folder can hold folders of this user's own.
enum class TemporaryFolderUse {
    // No one else can write to it: this user chooses the names in it.
    own,
    // Others can create names in it, but only the owner of a name may
    // remove or rename it (it is sticky, as /tmp is): a name may be taken.
    shared,
};

// Looks at an existing temporary folder, following a symbolic link (TMPDIR
// may name one). Unsafe: not a folder; writable by others without being
// sticky; or, not writable by others, owned by a user other than this one
// and root.
std::expected<TemporaryFolderUse, FolderProblem> check_temporary_folder(const std::filesystem::path& folder);

// Creates `folder` with mode 0700, or checks an existing one as above and
// sets its mode to 0700. Its parent must exist.
std::expected<void, FolderProblem> make_private_folder(const std::filesystem::path& folder);

}  // namespace tavelmoor::platform
