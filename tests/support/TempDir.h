// A private temporary folder for one test or benchmark: created fresh with
// mkdtemp (owner-only, never shared with another run or another user) and
// removed again on destruction. Header-only, so every test binary can use it.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kel::test {

class TempDir {
public:
    /// Throws (failing the test that asked) when no folder can be made.
    TempDir() {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string tmpl = (base / "kelvarine-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("cannot create a temporary folder in " + base.string() + ": " +
                                     std::strerror(errno));
        _path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return _path / rel; }

private:
    std::filesystem::path _path;
};

/// Writes `text` to `path` (parent folders created); false when any step fails.
inline bool write_file(const std::filesystem::path& path, std::string_view text) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out.write(text.data(), std::streamsize(text.size()));
    out.close();
    return bool(out);
}

} // namespace kel::test
