/*
 * Maps a font family name to one of three roles by substring, then resolves each role to a font
 * file once per process. On Windows the paths are fixed. Elsewhere fontconfig matches a pattern
 * for each role, and a fixed path is used when fontconfig finds nothing. The role's numeric value
 * indexes the cached paths, so the enum order and the array order must agree.
 */
#include "render/fonts.h"

#include <array>
#include <string>

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#endif

namespace tavelmoor {

namespace {

// Full Unicode lower-casing can only turn two non-ASCII characters into ASCII
// letters (KELVIN SIGN into "k", and "İ" into "i" with a combining dot), and
// neither can complete one of the words tested below, so ASCII lower-casing
// decides the same way.
std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

#ifdef _WIN32

std::string resolve_font_file(FontRole role) {
    switch (role) {
        case FontRole::monospace: return "C:/Windows/Fonts/consola.ttf";
        case FontRole::bold: return "C:/Windows/Fonts/arialbd.ttf";
        case FontRole::regular: break;
    }
    // FontRole::regular, and any value outside the enum, falls through to the regular face.
    return "C:/Windows/Fonts/arial.ttf";
}

#else

struct FontChoice {
    const char* pattern;   // fontconfig pattern of the stand-in face
    const char* fallback;  // used only when fontconfig answers nothing
};

FontChoice font_choice(FontRole role) {
    switch (role) {
        case FontRole::monospace:
            return {"Liberation Mono", "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"};
        case FontRole::bold:
            return {"Liberation Sans:bold", "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"};
        case FontRole::regular: break;
    }
    return {"Liberation Sans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};
}

std::string resolve_font_file(FontRole role) {
    const FontChoice choice = font_choice(role);
    // The fallback is the result whenever the config, the parse, the match, or the file lookup
    // fails.
    std::string file = choice.fallback;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return file;
    if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(choice.pattern))) {
        // Config and default substitutions must be applied to the pattern before FcFontMatch, or
        // aliases and defaults are not considered.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* path = nullptr;
            // The string belongs to the match pattern, so it is copied into file before
            // FcPatternDestroy frees the match.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    // A fresh config is loaded and destroyed on each call; there are only three calls, made during
    // the static initialisation below.
    FcConfigDestroy(config);
    return file;
}

#endif

}  // namespace

FontRole font_role_for_family(std::string_view font_family) {
    const std::string lower = ascii_lower(font_family);
    // Monospace is tested first, so "Courier Bold" gives the monospace face rather than the bold
    // one.
    if (lower.contains("mono") || lower.contains("consolas") || lower.contains("courier"))
        return FontRole::monospace;
    if (lower.contains("bold")) return FontRole::bold;
    return FontRole::regular;
}

const std::string& font_file_for_role(FontRole role) {
    // The first call resolves all three roles, whichever role it asks for; initialisation of a
    // local static happens once even under concurrent calls.
    static const std::array<std::string, 3> files = {resolve_font_file(FontRole::regular),
                                                     resolve_font_file(FontRole::bold),
                                                     resolve_font_file(FontRole::monospace)};
    return files[static_cast<std::size_t>(role)];
}

}  // namespace tavelmoor
