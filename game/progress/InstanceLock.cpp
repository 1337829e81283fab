#include "game/progress/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kel::game {

InstanceLock::InstanceLock(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return;
    // flock, not fcntl locks: those belong to the process, so a second store in the same
    // process (or a closed descriptor anywhere in it) would not see or would drop the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        _busy = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    _fd = fd;
}

InstanceLock::~InstanceLock() {
    if (_fd >= 0) ::close(_fd);  // closing drops the lock
}

} // namespace kel::game
