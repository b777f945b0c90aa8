/*
 * Finds and creates the folder for one job under a per-user export folder in the temporary folder.
 * check_job_id accepts the id only as a single file name. export_folder chooses the export
 * folder's name according to how check_temporary_folder judges the temporary folder.
 * overlay_folder_for_job only computes the path, while make_overlay_folder creates the temporary
 * folder, then the export folder, then the job folder, the last two as private folders.
 */
#include "commands/job_folder.h"

#include <unistd.h>

#include <system_error>

#include "json/value.h"
#include "platform/private_folder.h"

namespace tavelmoor {
namespace {

// Longer names are refused by the file system (NAME_MAX on Linux, and
// Windows counts 255 characters, which are at least as many bytes).
constexpr std::size_t longest_file_name = 255;

constexpr std::string_view export_folder_name = "tavelmoor-videoeditor";

// `what` names the folder for the user: "temporary folder", "export folder", "job folder".
std::unexpected<std::string> cannot_use(std::string_view what, const std::filesystem::path& folder,
                                        const platform::FolderProblem& problem) {
    // problem.unsafe separates a folder that exists but may not be used from one that could not be
    // created.
    std::string text = problem.unsafe ? "unsafe " : "failed to create the ";
    text.append(what).append(" ").append(json::quote(folder.string())).append(": ").append(problem.text);
    return std::unexpected(std::move(text));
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
    // "." or ".." would resolve to the export folder itself or to its parent.
    if (job_id == "." || job_id == "..") return refuse(job_id, "it names a folder, not a file name");
    for (char c : job_id) {
        if (c == '/' || c == '\\') return refuse(job_id, "it must not contain a slash or backslash");
        if (c == ':') return refuse(job_id, "it must not contain a colon");
        auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass, so UTF-8 names are accepted.
        if (byte < 0x20 || byte == 0x7F) return refuse(job_id, "it must not contain control characters");
    }
    return {};
}

std::expected<std::filesystem::path, std::string> export_folder() {
    const std::filesystem::path temporary = platform::temporary_folder();
    std::error_code error;
    // A temporary folder that does not exist yet has nothing to check, so the shared name is used;
    // make_overlay_folder creates the folder before asking again.
    if (!std::filesystem::exists(temporary, error)) return temporary / export_folder_name;
    auto use = platform::check_temporary_folder(temporary);
    if (!use) return cannot_use("temporary folder", temporary, use.error());
    if (*use == platform::TemporaryFolderUse::own) return temporary / export_folder_name;
    // When the temporary folder is not judged the user's own, the name carries the effective user
    // id, for example "tavelmoor-videoeditor-1000", so each user gets a separate folder.
    return temporary / (std::string(export_folder_name) + "-" + std::to_string(::geteuid()));
}

std::expected<std::filesystem::path, std::string> overlay_folder_for_job(std::string_view job_id) {
    if (auto checked = check_job_id(job_id); !checked) return std::unexpected(checked.error());
    auto exports = export_folder();
    // An error from export_folder passes through unchanged.
    if (!exports) return exports;
    return *exports / std::filesystem::path(job_id);
}

std::expected<std::filesystem::path, std::string> make_overlay_folder(std::string_view job_id) {
    if (auto checked = check_job_id(job_id); !checked) return std::unexpected(checked.error());
    // The temporary folder itself may be missing (TMPDIR naming a folder
    // that is not there yet); it and its parents get the usual mode.
    const std::filesystem::path temporary = platform::temporary_folder();
    std::error_code error;
    std::filesystem::create_directories(temporary, error);
    // The {false, ...} problem makes the text read "failed to create the temporary folder".
    if (error) return cannot_use("temporary folder", temporary, {false, error.message()});
    auto exports = export_folder();
    if (!exports) return exports;
    const std::filesystem::path job = *exports / std::filesystem::path(job_id);
    // The export folder must exist before the job folder can be made inside it.
    if (auto made = platform::make_private_folder(*exports); !made)
        return cannot_use("export folder", *exports, made.error());
    if (auto made = platform::make_private_folder(job); !made) return cannot_use("job folder", job, made.error());
    return job;
}

}  // namespace tavelmoor
