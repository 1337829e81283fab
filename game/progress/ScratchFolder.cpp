#include "game/progress/ScratchFolder.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace kel::game {

namespace {

constexpr const char* OWNER_FILE = "owner.lock";

constexpr const char* NEW_PREFIX = "gates-new-";

void sweep_abandoned(const std::filesystem::path& parent) {
    std::error_code ec;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (auto it = std::filesystem::directory_iterator(parent, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // One still being made has no lock file for an instant (its maker creates it next):
        // one without, a minute old, was made by a run killed in that instant.
        const bool named = name.rfind(ScratchFolder::PREFIX, 0) == 0;
        const bool half_made = name.rfind(NEW_PREFIX, 0) == 0 &&
                               (std::filesystem::exists(it->path() / OWNER_FILE, ec) ||
                                now - it->last_write_time(ec) > std::chrono::minutes(1));
        if (!named && !half_made) continue;
        if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
        // Its owner holds the lock until it dies; a lock we can take has no owner left.
        if (!InstanceLock(it->path() / OWNER_FILE).held()) continue;
        std::error_code rm;
        std::filesystem::remove_all(it->path(), rm);
    }
}

} // namespace

ScratchFolder::ScratchFolder(const std::filesystem::path& parent) {
    sweep_abandoned(parent);
    // Made under a name the sweep ignores and renamed once locked, so a run starting at the
    // same moment never takes the new folder for an abandoned one.
    std::string tmpl = (parent / (std::string(NEW_PREFIX) + "XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) return;
    const std::filesystem::path made = tmpl;
    _owner = std::make_unique<InstanceLock>(made / OWNER_FILE);
    std::filesystem::path named = parent / (PREFIX + made.filename().string().substr(std::string(NEW_PREFIX).size()));
    std::error_code ec;
    if (_owner->held()) std::filesystem::rename(made, named, ec);
    if (!_owner->held() || ec) {
        _owner.reset();
        std::filesystem::remove_all(made, ec);
        return;
    }
    _path = named;
}

ScratchFolder::~ScratchFolder() {
    if (_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

} // namespace kel::game
