// Maps a screen path such as "scenes/ui/MainMenu" to the factory that builds
// that screen's root node in code.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kel {

class Node;

class ScreenRegistry {
public:
    using Factory = std::function<std::unique_ptr<Node>()>;

    void add(const std::string& path, Factory factory) { _factories[path] = std::move(factory); }
    bool has(const std::string& path) const { return _factories.count(path) != 0; }
    /// A new screen, or nullptr for an unknown path.
    std::unique_ptr<Node> create(const std::string& path) const;
    /// Every registered path, sorted.
    std::vector<std::string> paths() const;

private:
    std::map<std::string, Factory> _factories;
};

} // namespace kel
