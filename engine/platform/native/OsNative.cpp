/*
 * Finds the desktop's data directory through SDL and its font through fontconfig. Both lookups
 * give an empty path on failure, but only the directory's tells why.
 */
#include "engine/platform/Os.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <string>

namespace kel {

std::filesystem::path Os::user_data_dir(std::string* why) {
    auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        else log_error("Os: no per-user data directory: " + reason);
        return std::filesystem::path();
    };
#if defined(__linux__) && !defined(__ANDROID__)
    // An empty variable counts as unset, as the base directory rules say. SDL would fall
    // back to the current folder, where the player never asked for files.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("XDG_DATA_HOME") && !set("HOME")) return fail("HOME and XDG_DATA_HOME are both unset");
#endif
    char* p = SDL_GetPrefPath(nullptr, "kelvarine");
    if (!p) return fail(SDL_GetError());
    std::filesystem::path out(p);
    // SDL allocated the string; the path holds its own copy by now.
    SDL_free(p);
    return out;
}

// Files written here are on the disk already.
void Os::persist_user_data() {}

float Os::platform_pixels_per_inch() { return 0.0f; }  // the display's own DPI

std::filesystem::path Os::default_font_file() {
    std::filesystem::path result;
    if (!FcInit()) return result;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Bold"));
    if (!pat) return result;
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // The substitutions apply the user's configuration and fill in defaults, which FcFontMatch
    // expects to be done first.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    // The match is the nearest font installed, so it may be another one where DejaVu Sans is
    // missing.
    if (match) {
        FcChar8* file = nullptr;
        // `file` points into `match`, so it is copied before the pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    std::error_code ec;
    // The error_code form reports a failed check as false instead of throwing.
    if (!result.empty() && !std::filesystem::is_regular_file(result, ec)) result.clear();
    return result;
}

} // namespace kel
