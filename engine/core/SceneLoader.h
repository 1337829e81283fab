// Builds node trees from the prepared screen files under scenes/ (JSON):
//   {"type": "Label", "name": "TitleLabel", "text": "KELVARINE",
//    "groups": ["title"], "meta": {...}, "children": [ ... ]}
// Each node type registers a factory that reads its own keys; "type",
// "name", "groups", "meta", "process_mode" and "children" are common to all.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kel {

class Node;

class SceneLoader {
public:
    using Factory = std::function<std::unique_ptr<Node>(const nlohmann::json& desc)>;

    /// Makes `type` known to the loader (the UI layer registers its controls).
    static void register_type(const std::string& type, Factory factory);
    static bool has_type(const std::string& type);

    /// Builds a tree from a description. Unknown types become plain nodes
    /// (with one error naming the type); a non-object gives nullptr.
    static std::unique_ptr<Node> build(const nlohmann::json& desc);
    /// Loads "scenes/ui/MainMenu" from scenes/ui/MainMenu.json among the
    /// resources. Missing or broken files give one error and nullptr.
    static std::unique_ptr<Node> load(const std::string& path);
    /// As load, but the reason for a nullptr goes to *why ("cannot open FILE",
    /// "FILE is not a JSON object ...") instead of the error log.
    static std::unique_ptr<Node> load(const std::string& path, std::string* why);

private:
    static std::map<std::string, Factory>& types();
    static std::unique_ptr<Node> _build(const nlohmann::json& desc, int depth);
};

} // namespace kel
