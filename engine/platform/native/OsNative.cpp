#include "engine/platform/Os.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>

namespace kel {

std::filesystem::path Os::user_data_dir() {
    char* p = SDL_GetPrefPath(nullptr, "kelvarine");
    if (!p) {
        log_error(format("Os: no per-user data directory: %s", SDL_GetError()));
        return {};
    }
    std::filesystem::path out(p);
    SDL_free(p);
    return out;
}

void Os::persist_user_data() {}

std::filesystem::path Os::default_font_file() {
    std::filesystem::path result;
    if (!FcInit()) return result;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Bold"));
    if (!pat) return result;
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    std::error_code ec;
    if (!result.empty() && !std::filesystem::is_regular_file(result, ec)) result.clear();
    return result;
}

} // namespace kel
