#pragma once
// A file of the user's own inside one of their private folders
// (platform/private_folder.h), written whole on every call.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavelmoor::platform {

// Creates or replaces the content of `file` with `bytes`, readable and
// writable by the owner only. A symbolic link in the file's place is not
// followed: the write fails instead of landing wherever the link points. The
// error is the operating system's reason.
std::expected<void, std::string> write_private_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tavelmoor::platform
