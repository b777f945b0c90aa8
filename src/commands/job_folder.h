#pragma once
// The job folder of an export, which holds its overlay texts, clip lists and
// graph file: <temporary folder>/tavelmoor-videoeditor/<jobId>. Where the
// temporary folder is shared with other users (/tmp), the middle folder is
// tavelmoor-videoeditor-<uid> instead, so that each user has one of their
// own and no one can take it from another. The job id comes from the page
// and must be one plain file-name component, so that it can never point the
// folder anywhere else.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavelmoor {

// Nothing when the id is usable, else the problem as the user's text.
std::expected<void, std::string> check_job_id(std::string_view job_id);

// The folder of every job folder; creates nothing. A temporary folder that
// is not there yet counts as the user's own (the export creates it); one
// that is unsafe (platform/private_folder.h) is refused.
std::expected<std::filesystem::path, std::string> export_folder();

// Checks the id and joins the folder path; creates nothing.
std::expected<std::filesystem::path, std::string> overlay_folder_for_job(std::string_view job_id);

// Checks the id, then creates the folder: the temporary folder with any
// missing parents, then the export folder and the job's folder, each
// readable by the user only. An unsafe temporary folder, and an export or
// job folder that is a link, another user's or writable by others, are
// refused with a text that names the folder.
std::expected<std::filesystem::path, std::string> make_overlay_folder(std::string_view job_id);

}  // namespace tavelmoor
