/*
 * Prefixes "file:" to the path made absolute; if std::filesystem::absolute reports an error, the
 * path is used as given.
 */
#include "render/file_url.h"

#include <filesystem>
#include <system_error>

namespace tavelmoor {

std::string plain_file_url(std::string_view path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    return "file:" + (error ? std::string(path) : absolute.string());
}

}  // namespace tavelmoor
