/*
 * Looks screens up by path; create runs the factory anew on each call, and paths come out sorted
 * because std::map orders its keys.
 */
#include "engine/core/ScreenRegistry.h"

#include "engine/core/Node.h"

namespace kel {

std::unique_ptr<Node> ScreenRegistry::create(const std::string& path) const {
    auto it = _factories.find(path);
    if (it == _factories.end()) return nullptr;
    return it->second();
}

std::vector<std::string> ScreenRegistry::paths() const {
    std::vector<std::string> out;
    for (const auto& [p, f] : _factories) out.push_back(p);
    return out;
}

} // namespace kel
