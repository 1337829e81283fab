/*
 * Resolves relative names against one root folder shared by the whole process and reads files
 * whole. The root is the current directory until set_root is called; locate_for_executable only
 * returns a folder, and the caller has to set it.
 */
#include "engine/core/Resources.h"

#include <fstream>
#include <sstream>

namespace kel {

namespace {
std::filesystem::path& root_ref() {
    static std::filesystem::path r = ".";
    return r;
}
} // namespace

void Resources::set_root(const std::filesystem::path& root) { root_ref() = root; }
const std::filesystem::path& Resources::root() { return root_ref(); }

std::filesystem::path Resources::path(std::string_view rel) { return root_ref() / std::filesystem::path(rel); }

bool Resources::exists(std::string_view rel) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path(rel), ec);
}

std::optional<std::string> Resources::read_text(std::string_view rel) {
    std::ifstream in(path(rel), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file sets the fail state on ss, not on in, so it yields an empty string rather than
    // nullopt.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::filesystem::path Resources::locate_for_executable(const std::filesystem::path& exe_dir) {
    std::error_code ec;
    const std::filesystem::path candidates[] = {exe_dir, exe_dir / ".." / "share" / "kelvarine"};
    // The executable's own folder wins when both hold "data"; an empty path means neither does.
    for (const auto& c : candidates)
        if (std::filesystem::is_directory(c / "data", ec)) return std::filesystem::weakly_canonical(c, ec);
    return {};
}

} // namespace kel
