#include "commands/job_folder.h"

#include <system_error>

#include "json/value.h"

namespace tavelmoor {
namespace {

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
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) return std::unexpected("cannot find the temporary folder: " + error.message());
    return temp / "tavelmoor-videoeditor" / std::filesystem::path(job_id);
}

}  // namespace tavelmoor
