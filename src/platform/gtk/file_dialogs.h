#pragma once
// The native open and save dialogs with named extension filters.

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavelmoor::gtk {

struct FileFilter {
    std::string name;                     // "Media"
    std::vector<std::string> extensions;  // "mp4", "mov" (without the dot)
};

// The picked paths, or nullopt when the user cancelled.
using OpenAnswer = std::move_only_function<void(std::optional<std::vector<std::string>>)>;
// The chosen path, or nullopt when the user cancelled.
using SaveAnswer = std::move_only_function<void(std::optional<std::string>)>;

// Both dialogs return at once and answer later on the main thread.
void show_open_dialog(GtkWindow* parent, bool multiple, const std::vector<FileFilter>& filters,
                      OpenAnswer answer);
// `proposed` is a file name or a path; a path also picks the start folder.
// A name without an extension gets the first extension of the filters
// ("film" is answered as "film.mp4"). Replacing an existing file asks the
// user first, also when it is the name with the extension added.
void show_save_dialog(GtkWindow* parent, const std::string& proposed, const std::vector<FileFilter>& filters,
                      SaveAnswer answer);

// The path with "." and the extension added when its file name has none:
// "/v/film" and "/v/film." give "/v/film.mp4"; "/v/film.mkv" stays. A
// leading dot starts no extension ("/v/.hidden" gives "/v/.hidden.mp4").
// An empty extension, or a path that ends with "/", changes nothing.
std::string with_default_extension(const std::string& path, const std::string& extension);

// The glob that matches a file extension in any letter case:
// "mp4" gives "*.[mM][pP]4".
std::string extension_pattern(const std::string& extension);

}  // namespace tavelmoor::gtk
