#pragma once
// The export's file. FFmpeg writes it under a name of its own beside the
// target, and it takes the target's place only once it is known to be
// whole: FFmpeg can exit with 0 after it failed to write its file's index (a
// full disk), and an export that fails must leave the file that was at the
// target as it was.

#include <expected>
#include <string>
#include <string_view>

namespace tavelmoor {

// Creates an empty file of a fresh name, ".tavelmoor-<random>.partial", in
// the target's folder (never over an existing file) and answers its path.
std::expected<std::string, std::string> reserve_partial_output(std::string_view output_path);

// A complaint of FFmpeg's error output about writing its output, which it
// reports and then ends with 0 all the same; nothing when there is none.
std::expected<void, std::string> check_no_write_error(std::string_view stderr_tail);

// Asks ffprobe whether the file holds a picture and a sound and lasts the
// project's length.
std::expected<void, std::string> check_written_export(const std::string& path, double total_seconds);

// Puts the written file in the target's place.
std::expected<void, std::string> publish_output(const std::string& partial_path, std::string_view output_path);

}  // namespace tavelmoor
