// An advisory lock on a file, held for as long as the object lives: the one copy of the
// game that may write the save. The system drops it when the process ends, however it ends.
#pragma once

#include <filesystem>

namespace kel::game {

/// Tries once to take an exclusive lock on `path` (created when missing), never waiting.
/// A kill -9 cannot leave the lock stale: it belongs to the open file, which the system
/// closes with the process.
class InstanceLock {
public:
    explicit InstanceLock(const std::filesystem::path& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    /// True when this object holds the lock.
    bool held() const { return _fd >= 0; }
    /// False when the lock is held by someone else; true when it was taken or could not be
    /// tried at all (a file system without locks must not stop the game from saving).
    bool free_or_unlockable() const { return _fd >= 0 || !_busy; }

private:
    int _fd = -1;
    bool _busy = false;
};

} // namespace kel::game
