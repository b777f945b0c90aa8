#include "render/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tavelmoor {

namespace {

constexpr mode_t owner_only = 0600;

std::unexpected<std::string> os_error(int error) { return std::unexpected(std::generic_category().message(error)); }

std::expected<void, std::string> write_all(int fd, std::string_view text) {
    // A file left by an earlier export keeps its mode through O_CREAT.
    struct stat info{};
    if (::fstat(fd, &info) != 0) return os_error(errno);
    if ((info.st_mode & 07777) != owner_only && ::fchmod(fd, owner_only) != 0) return os_error(errno);
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_error(errno);
        written += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

std::expected<void, std::string> write_private_file(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, owner_only);
    if (fd < 0) return os_error(errno);
    auto written = write_all(fd, text);
    // A write error can first show at close (a full disk on some file systems).
    const int closed = ::close(fd);
    if (!written) return written;
    if (closed != 0) return os_error(errno);
    return {};
}

}  // namespace tavelmoor
