// A private folder inside the data folder for a run that must not touch the player's files
// (the self-check saves there); removed when the object goes, or by a later run if killed.
#pragma once

#include "game/progress/InstanceLock.h"

#include <filesystem>
#include <memory>

namespace kel::game {

/// Creates `<parent>/gates-scratch-XXXXXX` and holds a lock inside it for its whole life.
/// Folders of that name whose lock nobody holds belong to runs that were killed; each new
/// one sweeps them away first.
class ScratchFolder {
public:
    static constexpr const char* PREFIX = "gates-scratch-";

    explicit ScratchFolder(const std::filesystem::path& parent);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    /// Empty when no folder could be made.
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
    std::unique_ptr<InstanceLock> _owner;
};

} // namespace kel::game
