// Where the packaged resources (data/, shaders/, audio/, art/, scenes/) live,
// and small helpers to test for and read them by their resource path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kel {

class Resources {
public:
    /// Sets the folder that holds data/, shaders/, ... (tests point it at fixtures).
    static void set_root(const std::filesystem::path& root);
    static const std::filesystem::path& root();
    /// Absolute path of a resource path such as "data/levels.json".
    static std::filesystem::path path(std::string_view rel);
    static bool exists(std::string_view rel);
    /// Whole file as text; nullopt when missing or unreadable.
    static std::optional<std::string> read_text(std::string_view rel);
    /// Finds the resource root for an executable: its own folder (build tree)
    /// or ../share/kelvarine (installed tree). Empty when neither has data/.
    static std::filesystem::path locate_for_executable(const std::filesystem::path& exe_dir);
};

} // namespace kel
