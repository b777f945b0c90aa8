#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/unique_fd.h"

namespace tavelmoor::platform {
namespace {

constexpr mode_t owner_only = 0600;

std::unexpected<std::string> os_error(int error) {
    return std::unexpected(std::generic_category().message(error));
}

}  // namespace

std::expected<void, std::string> write_private_file(const std::filesystem::path& file, std::string_view bytes) {
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, owner_only));
    if (fd.get() < 0) return os_error(errno);
    // A file left by an earlier export keeps its mode through O_CREAT.
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0) return os_error(errno);
    if ((info.st_mode & 07777) != owner_only && ::fchmod(fd.get(), owner_only) != 0) return os_error(errno);
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_error(errno);
        written += static_cast<std::size_t>(n);
    }
    // A write error can first show at close (a full disk on some file systems).
    if (::close(fd.release()) != 0) return os_error(errno);
    return {};
}

}  // namespace tavelmoor::platform
