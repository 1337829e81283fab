// The handful of file operations the save store performs, behind a seam so
// tests can make any single step fail and check that no progress is lost.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kel::game {

/// Every operation that can fail returns 0 on success or an errno value.
/// A save runs create -> write -> sync -> close -> rename -> sync_dir; on a
/// failure before the rename the temporary file is removed.
class SaveFiles {
public:
    virtual ~SaveFiles() = default;

    /// The whole file, or nullopt when it is missing, not a regular file or
    /// cannot be read.
    virtual std::optional<std::string> read(const std::filesystem::path& path) = 0;
    /// Creates or truncates `path` for writing; sets `handle` on success.
    virtual int create(const std::filesystem::path& path, int& handle) = 0;
    /// Writes all of `bytes` (short writes are continued).
    virtual int write(int handle, std::string_view bytes) = 0;
    /// Flushes the file's contents to the storage device.
    virtual int sync(int handle) = 0;
    virtual int close(int handle) = 0;
    /// Atomically replaces `to` by `from` (the old `to` stays whole on failure).
    virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    /// Makes a rename inside `dir` durable.
    virtual int sync_dir(const std::filesystem::path& dir) = 0;
    virtual void remove(const std::filesystem::path& path) = 0;
};

/// The real file system (POSIX calls). One shared stateless instance.
SaveFiles& real_save_files();

} // namespace kel::game
