#include "game/progress/ScratchFolder.h"

#include <cstdlib>
#include <string>

namespace kel::game {

namespace {

constexpr const char* OWNER_FILE = "owner.lock";

void sweep_abandoned(const std::filesystem::path& parent) {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(parent, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (it->path().filename().string().rfind(ScratchFolder::PREFIX, 0) != 0) continue;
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
    std::string tmpl = (parent / "gates-new-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    const std::filesystem::path made = tmpl;
    _owner = std::make_unique<InstanceLock>(made / OWNER_FILE);
    std::filesystem::path named = parent / (PREFIX + made.filename().string().substr(std::string("gates-new-").size()));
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
