/*
 * Implements the save store's file operations directly on POSIX calls, reporting failures as errno
 * values. Reading checks a path before and after opening it, then collects the text in chunks
 * under a size cap. Writing is split into steps joined by an integer descriptor: create hands it
 * out, write and sync use it, and close ends it. No state is kept between calls, so the caller
 * owns the descriptor and the order of steps.
 */
#include "game/progress/SaveFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kel::game {

namespace {

// ENOTDIR counts as missing too: when a parent in the path is not a folder, nothing can exist
// below it.
FileRead failed(FileRead& out, int err) {
    out.status = err == ENOENT || err == ENOTDIR ? FileRead::Status::MISSING : FileRead::Status::FAILED;
    out.error = err;
    return out;
}

FileRead not_a_file(FileRead& out) {
    out.status = FileRead::Status::NOT_A_FILE;
    return out;
}

class PosixSaveFiles final : public SaveFiles {
public:
    FileRead read(const std::filesystem::path& path) override {
        FileRead out;
        // Look before opening: opening a FIFO blocks until a writer comes, and
        // opening a device can have effects of its own.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return failed(out, errno);
        if (!S_ISREG(st.st_mode)) return not_a_file(out);
        // O_NONBLOCK in case the name was swapped for a FIFO in between.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return failed(out, errno);
        // fstat asks the open descriptor, not the name, so the type and the size used below belong
        // to the file actually being read.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return not_a_file(out);
        }
        if (std::uint64_t(st.st_size) > MAX_READ_BYTES) {
            ::close(fd);
            out.status = FileRead::Status::TOO_LARGE;
            return out;
        }
        out.text.reserve(size_t(st.st_size));
        char buf[16384];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // Saved first because close may overwrite errno.
                const int err = errno;
                ::close(fd);
                out.text.clear();
                return failed(out, err);
            }
            if (n == 0) break;
            out.text.append(buf, size_t(n));
            // Checked after each append, so the text overshoots the cap by at most one 16384-byte
            // buffer.
            if (out.text.size() > MAX_READ_BYTES) {  // it grew while being read
                ::close(fd);
                out.text.clear();
                out.status = FileRead::Status::TOO_LARGE;
                return out;
            }
        }
        ::close(fd);
        out.status = FileRead::Status::OK;
        return out;
    }

    int create(const std::filesystem::path& path, int& handle) override {
        // unlink removes a link itself, never its target. Should someone plant
        // a new entry right after, O_EXCL refuses it rather than follow it.
        ::unlink(path.c_str());
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return errno;
        handle = fd;
        return 0;
    }

    int write(int handle, std::string_view bytes) override {
        // If 100 bytes are given and the kernel takes 60, the view shrinks to the last 40 and the
        // loop goes round again.
        while (!bytes.empty()) {
            ssize_t n = ::write(handle, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            // Without this, a write that makes no progress would loop forever.
            if (n == 0) return EIO;
            bytes.remove_prefix(size_t(n));
        }
        return 0;
    }

    int sync(int handle) override { return ::fsync(handle) == 0 ? 0 : errno; }

    int close(int handle) override { return ::close(handle) == 0 ? 0 : errno; }

    int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }

    int sync_dir(const std::filesystem::path& dir) override {
        // An empty path, such as the parent of a bare file name, means the current folder.
        int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        int rc = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        return rc;
    }

    void remove(const std::filesystem::path& path) override { ::unlink(path.c_str()); }
};

} // namespace

SaveFiles& real_save_files() {
    static PosixSaveFiles files;
    return files;
}

} // namespace kel::game
