#pragma once
// The exports that run at this moment, by job id and by target file. Two
// exports of one job would share the job's folder and take each other's
// overlay texts and segments; two exports to one target would write one file
// at once. While an export runs, a second of its job or to its target is
// refused.

#include <expected>
#include <string>
#include <string_view>

namespace tavelmoor {

// Held by an export while it runs; the claim ends with it.
class ExportClaim {
public:
    ExportClaim(std::string job_id, std::string target_key);
    ExportClaim(ExportClaim&& other) noexcept;
    ExportClaim& operator=(ExportClaim&& other) noexcept;
    ExportClaim(const ExportClaim&) = delete;
    ExportClaim& operator=(const ExportClaim&) = delete;
    ~ExportClaim();

private:
    void release();

    std::string job_id_;
    std::string target_key_;
    bool held_ = true;
};

// Claims the job id and the target (output_path as the file it names, so
// that two spellings of one file are one target); the error is the user's text.
std::expected<ExportClaim, std::string> claim_export(std::string_view job_id, std::string_view output_path);

}  // namespace tavelmoor
