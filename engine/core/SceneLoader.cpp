/*
 * Turns JSON descriptions into node trees. A load reads the text through Resources, parses it and
 * hands the object to the recursive builder, which asks the type table for a factory, applies the
 * common keys and then attaches the children. Types must be registered before a scene naming them
 * is built, or plain nodes take their place.
 */
#include "engine/core/SceneLoader.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Resources.h"

namespace kel {

// The table is a function-local static, made on first use, so registrations that run during static
// initialisation find it ready.
std::map<std::string, SceneLoader::Factory>& SceneLoader::types() {
    static std::map<std::string, Factory> t;
    return t;
}

void SceneLoader::register_type(const std::string& type, Factory factory) { types()[type] = std::move(factory); }

bool SceneLoader::has_type(const std::string& type) { return type == "Node" || types().count(type) != 0; }

namespace {

std::any json_to_any(const nlohmann::json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return v.get<std::string>();
    return v;  // arrays and objects stay JSON
}

} // namespace

std::unique_ptr<Node> SceneLoader::build(const nlohmann::json& desc) { return _build(desc, 0); }

std::unique_ptr<Node> SceneLoader::_build(const nlohmann::json& desc, int depth) {
    if (!desc.is_object()) return nullptr;
    // The top node has depth 0, so 65 levels are built; a deeper child is left out while the rest
    // of the tree stays.
    if (depth > 64) {
        log_error("SceneLoader: scene nested too deeply");
        return nullptr;
    }
    std::string type = "Node";
    if (auto t = desc.find("type"); t != desc.end() && t->is_string()) type = t->get<std::string>();

    std::unique_ptr<Node> node;
    if (type != "Node") {
        auto it = types().find(type);
        if (it != types().end()) node = it->second(desc);
        else log_error(format("SceneLoader: unknown node type %s", type.c_str()));
    }
    // Also catches a factory that returned null, so an object within the depth limit gets a node.
    if (!node) node = std::make_unique<Node>();

    if (auto n = desc.find("name"); n != desc.end() && n->is_string()) node->set_name(n->get<std::string>());
    else node->set_name(type);
    if (auto g = desc.find("groups"); g != desc.end() && g->is_array())
        for (const auto& name : *g)
            if (name.is_string()) node->add_to_group(name.get<std::string>());
    if (auto m = desc.find("meta"); m != desc.end() && m->is_object())
        for (auto kv = m->begin(); kv != m->end(); ++kv) node->set_meta(kv.key(), json_to_any(kv.value()));
    if (auto pm = desc.find("process_mode"); pm != desc.end() && pm->is_string()) {
        const std::string mode = pm->get<std::string>();
        if (mode == "always") node->set_process_mode(ProcessMode::ALWAYS);
        else if (mode == "pausable") node->set_process_mode(ProcessMode::PAUSABLE);
    }
    if (auto c = desc.find("children"); c != desc.end() && c->is_array())
        for (const auto& child : *c)
            if (auto built = _build(child, depth + 1)) node->add_child(std::move(built));
    return node;
}

std::unique_ptr<Node> SceneLoader::load(const std::string& path) {
    std::string why;
    std::unique_ptr<Node> scene = load(path, &why);
    if (!scene) log_error("SceneLoader: " + why);
    return scene;
}

std::unique_ptr<Node> SceneLoader::load(const std::string& path, std::string* why) {
    std::string file = path + ".json";
    auto text = Resources::read_text(file);
    if (!text) {
        if (why) *why = format("cannot open %s", file.c_str());
        return nullptr;
    }
    // The last argument turns parse exceptions off; bad text comes back as a discarded value
    // instead.
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (why) *why = format("%s is not a JSON object (damaged or cut short)", file.c_str());
        return nullptr;
    }
    return build(doc);
}

} // namespace kel
