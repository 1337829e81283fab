/*
 * Registers the stock UI types and then the overworld's own interface nodes with the scene loader,
 * once per run. The timer is the one type here that reads keys from its JSON.
 */
#include "game/overworld/loop/OverworldUiTypes.h"

#include "engine/core/SceneLoader.h"
#include "engine/core/TimerNode.h"
#include "engine/ui/UiLoader.h"
#include "game/overworld/interface/KelvarineHUD.h"
#include "game/overworld/interface/SubtitleDisplay.h"

namespace kel::game {

void register_overworld_ui_types() {
    static bool done = false;
    if (done) return;
    done = true;
    register_ui_types();
    SceneLoader::register_type("Timer", [](const nlohmann::json& d) -> std::unique_ptr<Node> {
        auto t = std::make_unique<TimerNode>();
        // Each key is taken only when its type fits, so a timer without "wait_time" or "one_shot"
        // keeps what TimerNode starts with.
        if (auto w = d.find("wait_time"); w != d.end() && w->is_number()) t->set_wait_time(w->get<double>());
        if (auto o = d.find("one_shot"); o != d.end() && o->is_boolean()) t->set_one_shot(o->get<bool>());
        return t;
    });
    SceneLoader::register_type("SubtitleDisplay",
                               [](const nlohmann::json&) -> std::unique_ptr<Node> { return std::make_unique<SubtitleDisplay>(); });
    SceneLoader::register_type("KelvarineHUD",
                               [](const nlohmann::json&) -> std::unique_ptr<Node> { return std::make_unique<KelvarineHUD>(); });
}

} // namespace kel::game
