#pragma once
// Which file a path names, whatever its spelling: the same file reached
// through a linked folder, a hard link, "//" or "/./" has one identity.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tavelmoor::platform {

// The device and inode of a file (on Windows this would be the volume
// serial number and the file index).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file that `path` leads to, following symbolic links;
// nothing when there is no such file or it cannot be looked at.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace tavelmoor::platform
