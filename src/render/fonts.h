#pragma once
// The three font files a text overlay can use, chosen by its font family.
// On Windows they are the fixed files of the fonts folder; elsewhere
// fontconfig finds the installed faces that stand in for them.

#include <string>
#include <string_view>

namespace tavelmoor {

enum class FontRole { regular, bold, monospace };

// By substring of the lower-cased family: "mono", "consolas" or "courier"
// give the monospace face, otherwise "bold" the bold face, else the regular.
FontRole font_role_for_family(std::string_view font_family);

// The font file's path; resolved once per process and role.
const std::string& font_file_for_role(FontRole role);

}  // namespace tavelmoor
