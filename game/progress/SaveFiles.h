// The handful of file operations the save store performs, behind a seam so
// tests can make any single step fail and check that no progress is lost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kel::game {

/// What reading a file found: its whole text, or why there is none.
struct FileRead {
    enum class Status {
        OK,          ///< `text` holds the whole file
        MISSING,     ///< nothing at that path
        NOT_A_FILE,  ///< a folder, FIFO, device or socket: never opened, so never blocks
        FAILED,      ///< there, but cannot be read (permissions, an I/O error): see `error`
        TOO_LARGE,   ///< larger than SaveFiles::MAX_READ_BYTES: never read
    };
    Status status = Status::MISSING;
    int error = 0;  ///< errno value of FAILED
    std::string text;
};

/// Every operation that can fail returns 0 on success or an errno value.
/// A save runs create -> write -> sync -> close -> rename -> sync_dir; on a
/// failure before the rename the temporary file is removed.
class SaveFiles {
public:
    virtual ~SaveFiles() = default;

    /// The largest file read() reads. A save holds a few kilobytes; a file of many
    /// megabytes is not one the game wrote, and reading it would only stall the start.
    static constexpr std::uint64_t MAX_READ_BYTES = std::uint64_t(16) << 20;

    /// Reads a regular file whole (following a symbolic link to one), at most MAX_READ_BYTES.
    virtual FileRead read(const std::filesystem::path& path) = 0;
    /// Creates `path` as a new file for writing and sets `handle`. A stale
    /// entry of that name (a leftover file, a planted link, a FIFO) is removed
    /// first, and the file is created exclusively, so nothing that already
    /// exists at `path` is ever opened or written through.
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
