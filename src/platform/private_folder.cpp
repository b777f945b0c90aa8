/*
 * Checks a temporary folder and makes folders that only this user can use inside it.
 * check_temporary_folder judges an existing folder from stat. make_private_folder creates the
 * folder or opens it without following a link, then checks the opened descriptor, so the checks
 * and the mode change act on the same folder. Failures come back as a FolderProblem: `unsafe` is
 * false for an operating system error with its reason, and true for a refusal with why.
 */
#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/unique_fd.h"

namespace tavelmoor::platform {
namespace {

constexpr mode_t owner_only = 0700;

std::unexpected<FolderProblem> os_error(int error) {
    return std::unexpected(FolderProblem{false, std::generic_category().message(error)});
}

std::unexpected<FolderProblem> refuse(std::string problem) {
    return std::unexpected(FolderProblem{true, std::move(problem)});
}

}  // namespace

std::filesystem::path temporary_folder() {
    // The first variable that is set and non-empty wins; with TMPDIR empty and TMP=/var/tmp, the
    // result is /var/tmp.
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/tmp";
}

std::expected<TemporaryFolderUse, FolderProblem> check_temporary_folder(const std::filesystem::path& folder) {
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0) return os_error(errno);
    if (!S_ISDIR(info.st_mode)) return refuse("it is not a folder");
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        // Sticky and writable by others, as /tmp at mode 1777 is: shared.
        if (info.st_mode & S_ISVTX) return TemporaryFolderUse::shared;
        return refuse("other users can write to it and it is not sticky");
    }
    // Root may own it too, so a folder such as a root-owned one at mode 0755 counts as own.
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return refuse("it belongs to another user");
    return TemporaryFolderUse::own;
}

std::expected<void, FolderProblem> make_private_folder(const std::filesystem::path& folder) {
    // An existing name is not an error here; it is checked below. A missing parent fails with its
    // error.
    if (::mkdir(folder.c_str(), owner_only) != 0 && errno != EEXIST) return os_error(errno);

    // Opened without following a symbolic link, so that what is checked is
    // what is changed: a link planted in place of the folder is refused.
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        // Saved before lstat can overwrite errno.
        int error = errno;
        struct stat link{};
        // lstat looks at the name itself, so it can tell a planted link apart from other open
        // failures.
        if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return refuse("it is a symbolic link");
        if (error == ENOTDIR) return refuse("it is not a folder");
        return os_error(error);
    }
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0) return os_error(errno);
    // Unlike a temporary folder, one owned by root is refused here.
    if (info.st_uid != ::geteuid()) return refuse("it belongs to another user");
    if (info.st_mode & (S_IWGRP | S_IWOTH)) return refuse("other users can write to it");
    // Masked with 07777, so the set-id and sticky bits count as well; an existing 0750 folder, for
    // example, becomes 0700.
    if ((info.st_mode & 07777) != owner_only && ::fchmod(fd.get(), owner_only) != 0) return os_error(errno);
    return {};
}

}  // namespace tavelmoor::platform
