#pragma once
// FFmpeg replaces an existing output file, and it notices that the output is
// one of its inputs only when both are spelled alike. Named another way (a
// linked folder, a hard link, "//" or "/./"), the user's source file would be
// overwritten while it is read, and the export would still succeed. So the
// export refuses such an output before it creates anything.

#include <expected>
#include <string>
#include <string_view>

#include "project/project.h"

namespace tavelmoor {

// Refuses output_path when it names the same file (device and inode) as the
// file of any imported media asset, whether a clip uses it yet or not: the
// user's sources are never a target. An output that does not exist
// yet, or an asset file that cannot be looked at, is no conflict.
std::expected<void, std::string> check_output_is_not_an_input(const VideoProject& project,
                                                              std::string_view output_path);

}  // namespace tavelmoor
