#include "engine/platform/Os.h"

#include "engine/core/Log.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <system_error>

namespace kel {

// The page's start-up script mounts the browser's persistent storage (IndexedDB) here and
// reads it back before the program starts (engine/platform/web/pre.js).
static constexpr const char* DATA_DIR = "/kelvarine/";
// Packaged with the page beside the resources (tools/web/build.sh).
static constexpr const char* FONT_FILE = "/fonts/DejaVuSans-Bold.ttf";

std::filesystem::path Os::user_data_dir(std::string* why) {
    std::error_code ec;
    std::filesystem::create_directories(DATA_DIR, ec);
    if (ec) {
        if (why) *why = ec.message();
        else log_error(format("Os: no per-user data directory: %s", ec.message().c_str()));
        return {};
    }
    return DATA_DIR;
}

void Os::persist_user_data() {
    EM_ASM({ if (Module.kelvarinePersist) Module.kelvarinePersist(); });
}

std::filesystem::path Os::default_font_file() {
    std::error_code ec;
    return std::filesystem::is_regular_file(FONT_FILE, ec) ? std::filesystem::path(FONT_FILE) : std::filesystem::path();
}

float Os::platform_pixels_per_inch() { return float(160.0 * emscripten_get_device_pixel_ratio()); }

} // namespace kel
