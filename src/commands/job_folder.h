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

}  // namespace tavelmoor
