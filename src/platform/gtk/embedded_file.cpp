/*
 * Finds compiled-in files by path, restores their bytes with brotli, and names the MIME type that
 * a page file is served with. The lookup needs a table sorted by path, and decompression checks
 * its result against the recorded size.
 */
#include "platform/gtk/embedded_file.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace tavelmoor::gtk {

const EmbeddedFile* find_embedded(std::span<const EmbeddedFile> files, std::string_view path) {
    // This is a binary search, so the table must be sorted ascending by path. The equality check
    // below turns the nearest following entry, such as "/a.js" for "/a", into nullptr.
    const auto it = std::lower_bound(files.begin(), files.end(), path,
                                     [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
    if (it == files.end() || it->path != path) return nullptr;
    return &*it;
}

std::expected<std::string, std::string> decompress(const EmbeddedFile& file) {
    // The buffer is exactly the recorded size, so a stream that decodes to more does not succeed,
    // and one that decodes to less is caught by the size check.
    std::string bytes(file.size, '\0');
    std::size_t size = bytes.size();
    const auto result = BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &size,
                                                reinterpret_cast<std::uint8_t*>(bytes.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.size) {
        return std::unexpected("embedded file " + std::string(file.path) + " is damaged");
    }
    return bytes;
}

std::string_view mime_type_of(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
    }};
    for (const auto& [extension, type] : types) {
        // The match is case-sensitive, so "/LOGO.PNG" falls through to the octet-stream type.
        if (path.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

}  // namespace tavelmoor::gtk
