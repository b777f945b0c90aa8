#pragma once
// Files compiled into the executable, brotli-compressed, looked up by path.
// The tables are generated at build time by tavelmoor-embed-assets.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tavelmoor::gtk {

struct EmbeddedFile {
    std::string_view path;  // "/index.html", "/assets/index-1a2b.js"
    std::span<const unsigned char> compressed;
    std::size_t size;  // decompressed
};

// The built page (ui/dist, or the placeholder page before the page is built).
std::span<const EmbeddedFile> page_assets();
// The application icons (PNG).
std::span<const EmbeddedFile> icon_files();

// The file with exactly this path, or nullptr.
const EmbeddedFile* find_embedded(std::span<const EmbeddedFile> files, std::string_view path);

// The file's original bytes.
std::expected<std::string, std::string> decompress(const EmbeddedFile& file);

// The MIME type that the web view needs for a page file, by extension.
std::string_view mime_type_of(std::string_view path);

}  // namespace tavelmoor::gtk
