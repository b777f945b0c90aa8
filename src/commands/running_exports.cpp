/*
 * Keeps one process-wide registry of running exports, guarded by a mutex. claim_export checks the
 * job id and the normalized target under the lock, inserts both, and returns an ExportClaim that
 * removes them again on release. The claim is move-only, and held_ marks which object owns the
 * entries. A moved-from claim releases nothing, so the entries are removed once.
 */
#include "commands/running_exports.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "json/value.h"

namespace tavelmoor {

namespace {

struct Running {
    std::mutex mutex;
    std::set<std::string, std::less<>> job_ids;
    std::set<std::string, std::less<>> targets;
};

Running& running() {
    // A function-local static is created once, on first use, with thread-safe initialization.
    static Running instance;
    return instance;
}

// The target as one spelling: absolute, with its folder's links resolved
// where the folder exists.
std::string target_key(std::string_view output_path) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(output_path), error);
    // If no absolute form can be made, the path is used as given. If weakly_canonical fails, the
    // lexically normalized absolute path is used, so a/./b and a/b still match.
    if (error) return std::string(output_path);
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return (error ? path.lexically_normal() : resolved).string();
}

}  // namespace

ExportClaim::ExportClaim(std::string job_id, std::string target_key)
    : job_id_(std::move(job_id)), target_key_(std::move(target_key)) {}

ExportClaim::ExportClaim(ExportClaim&& other) noexcept
    : job_id_(std::move(other.job_id_)), target_key_(std::move(other.target_key_)), held_(other.held_) {
    other.held_ = false;
}

ExportClaim& ExportClaim::operator=(ExportClaim&& other) noexcept {
    if (this == &other) return *this;
    // Releasing first frees whatever this claim held before it takes over the other's entries.
    release();
    job_id_ = std::move(other.job_id_);
    target_key_ = std::move(other.target_key_);
    held_ = other.held_;
    other.held_ = false;
    return *this;
}

ExportClaim::~ExportClaim() { release(); }

void ExportClaim::release() {
    if (!held_) return;
    held_ = false;
    Running& state = running();
    std::lock_guard lock(state.mutex);
    state.job_ids.erase(job_id_);
    state.targets.erase(target_key_);
}

std::expected<ExportClaim, std::string> claim_export(std::string_view job_id, std::string_view output_path) {
    std::string key = target_key(output_path);
    Running& state = running();
    std::lock_guard lock(state.mutex);
    if (state.job_ids.contains(job_id))
        return std::unexpected("an export of job " + json::quote(job_id) + " is already running");
    if (state.targets.contains(key))
        return std::unexpected("an export to " + json::quote(output_path) + " is already running");
    state.job_ids.emplace(job_id);
    state.targets.insert(key);
    return ExportClaim(std::string(job_id), std::move(key));
}

}  // namespace tavelmoor
