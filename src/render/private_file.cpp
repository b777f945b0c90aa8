#include "render/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace tavelmoor {

std::expected<void, std::string> write_private_file(const std::string& path, std::string_view text) {
    const auto failure = [](int error) { return std::unexpected(std::generic_category().message(error)); };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failure(errno);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        return failure(error);
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int write_error = errno;
    if (std::fclose(file) != 0 && written) return failure(errno);
    if (!written) return failure(write_error);
    return {};
}

}  // namespace tavelmoor
