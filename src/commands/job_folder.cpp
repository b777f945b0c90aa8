#include "commands/job_folder.h"

#include <system_error>

#include "json/value.h"
#include "platform/private_folder.h"

namespace tavelmoor {
namespace {

// Longer names are refused by the file system (NAME_MAX on Linux, and
// Windows counts 255 characters, which are at least as many bytes).
constexpr std::size_t longest_file_name = 255;

std::unexpected<std::string> cannot_create(const std::string& reason) {
    return std::unexpected("failed to create drawtext overlay text directory: " + reason);
}

std::unexpected<std::string> refuse(std::string_view job_id, std::string_view problem) {
    std::string text = "invalid job id ";
    text += json::quote(job_id);
    text += ": ";
    text += problem;
    return std::unexpected(std::move(text));
}

}  // namespace

std::expected<void, std::string> check_job_id(std::string_view job_id) {
    if (job_id.empty()) return refuse(job_id, "it is empty");
    if (job_id.size() > longest_file_name) return refuse(job_id, "it is longer than 255 bytes");
    if (job_id == "." || job_id == "..") return refuse(job_id, "it names a folder, not a file name");
    for (char c : job_id) {
        if (c == '/' || c == '\\') return refuse(job_id, "it must not contain a slash or backslash");
        if (c == ':') return refuse(job_id, "it must not contain a colon");
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return refuse(job_id, "it must not contain control characters");
    }
    return {};
}

std::expected<std::filesystem::path, std::string> overlay_folder_for_job(std::string_view job_id) {
    if (auto checked = check_job_id(job_id); !checked) return std::unexpected(checked.error());
    return platform::temporary_folder() / "tavelmoor-videoeditor" / std::filesystem::path(job_id);
}

std::expected<std::filesystem::path, std::string> make_overlay_folder(std::string_view job_id) {
    auto folder = overlay_folder_for_job(job_id);
    if (!folder) return folder;
    // The temporary folder itself may be missing (TMPDIR naming a folder
    // that is not there yet); it and its parents get the usual mode.
    std::error_code error;
    std::filesystem::create_directories(folder->parent_path().parent_path(), error);
    if (error) return cannot_create(error.message());
    for (const std::filesystem::path& own : {folder->parent_path(), *folder}) {
        auto made = platform::make_private_folder(own);
        if (!made) return made.error().unsafe ? std::unexpected(made.error().text) : cannot_create(made.error().text);
    }
    return folder;
}

}  // namespace tavelmoor
