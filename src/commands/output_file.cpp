#include "commands/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "commands/probe.h"
#include "json/value.h"
#include "render/number_format.h"

namespace tavelmoor {

namespace {

// FFmpeg's words when it could not write its output.
constexpr std::array<std::string_view, 4> write_failures = {
    "Error writing trailer", "Error closing file", "av_interleaved_write_frame()", "No space left on device"};

// The written file may differ from the project's length by the sound
// encoder's last frame (21 ms) and a frame of picture; anything beyond is a
// file that lost part of the film.
constexpr double length_tolerance_seconds = 0.1;

}  // namespace

std::expected<std::string, std::string> reserve_partial_output(std::string_view output_path) {
    const std::filesystem::path folder = std::filesystem::path(output_path).parent_path();
    std::random_device random;
    int error = EEXIST;
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".tavelmoor-%08x%08x.partial", random(), random());
        const std::filesystem::path partial = folder / name;
        // 0666 less the user's umask: the file gets the rights a new export
        // of FFmpeg's own would get.
        const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return partial.string();
        }
        error = errno;
    }
    return std::unexpected("failed to create the export's file beside " + json::quote(output_path) + ": " +
                           std::strerror(error));
}

std::expected<void, std::string> check_no_write_error(std::string_view stderr_tail) {
    for (std::string_view failure : write_failures)
        if (stderr_tail.find(failure) != std::string_view::npos)
            return std::unexpected("ffmpeg could not write the exported file: " + std::string(stderr_tail));
    return {};
}

std::expected<void, std::string> check_written_export(const std::string& path, double total_seconds) {
    auto probed = probe_media(path);
    if (!probed) return std::unexpected("the exported file cannot be read back: " + probed.error());
    if (!probed->hasVideo || !probed->hasAudio)
        return std::unexpected(std::string("the exported file has no ") + (probed->hasVideo ? "sound" : "picture"));
    if (!(std::abs(probed->durationSeconds - total_seconds) <= length_tolerance_seconds))
        return std::unexpected("the exported file lasts " + format_number(probed->durationSeconds) +
                               " s instead of " + format_number(total_seconds) + " s");
    return {};
}

std::expected<void, std::string> publish_output(const std::string& partial_path, std::string_view output_path) {
    std::error_code error;
    std::filesystem::rename(partial_path, std::filesystem::path(output_path), error);
    if (error)
        return std::unexpected("failed to put the exported file at " + json::quote(output_path) + ": " +
                               error.message());
    return {};
}

}  // namespace tavelmoor
