#pragma once
// The overlay folder of an export: <temporary folder>/tavelmoor-videoeditor/<jobId>.
// The job id comes from the page and must be one plain file-name component,
// so that it can never point the folder anywhere else.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavelmoor {

// Nothing when the id is usable, else the problem as the user's text.
std::expected<void, std::string> check_job_id(std::string_view job_id);

// Checks the id and joins the folder path; creates nothing.
std::expected<std::filesystem::path, std::string> overlay_folder_for_job(std::string_view job_id);

// Checks the id, then creates the folder: the temporary folder with any
// missing parents, then tavelmoor-videoeditor and the job's folder, each
// readable by the user only (platform/private_folder.h). An existing
// tavelmoor-videoeditor that is a link, another user's or writable by others
// is refused.
std::expected<std::filesystem::path, std::string> make_overlay_folder(std::string_view job_id);

}  // namespace tavelmoor
