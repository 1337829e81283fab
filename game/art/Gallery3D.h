// Development screen ("--gallery3d[=PAGE]", scenes/dev/Gallery3D): the 3D renderer's exhibits
// on nine pages, each a small lit scene seen through its own camera: every mesh shape, the
// standard material over roughness, metallic and emission, the rock and ground shaders, the
// flora shader, the sky over solar distance 0 to 1, the sun's shadow with a ring of point
// lights and bloom, fog, the three kinds of particles, and an overworld-sized test field.
// Keys: 1-9 or the arrows turn the page, Q switches the quality tier, S steps the field's solar
// distance, Escape quits. The header shows the tier and the frame's draw calls and triangles.
//
// exhibits() lists what each page shows with its world bounds, so rendering checks can look
// at each one's place on the screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/gfx/Math2D.h"
#include "engine/gfx3d/Aabb.h"

namespace kel {
class Camera3D;
class CanvasLayerNode;
class DirectionalLight3D;
class Label;
class Node3D;
class WorldEnvironment;
} // namespace kel

namespace kel::game {

class Gallery3D : public Node {
public:
    static constexpr const char* PATH = "scenes/dev/Gallery3D";
    static constexpr int PAGE_COUNT = 9;

    explicit Gallery3D(int first_page = 0);
    ~Gallery3D() override;

    void show_page(int page);
    int page() const { return _page; }
    static const char* page_name(int page);
    /// The four overworld shaders the pages show.
    static const std::vector<std::string>& shader_names();

    /// Time of the sky page's sweep (solar distance 0 -> 1, then the Heliovore), seconds; the
    /// page advances it itself, tests set it.
    void set_sweep_time(double t) { _sweep_t = t; }
    /// The field page's solar distance (S steps it).
    void set_field_solar_distance(float s);

    struct Exhibit {
        std::string caption;
        int page = 0;
        std::vector<const Node3D*> parts; ///< what it is made of
        bool caption_above = false;       ///< caption over it (rows behind others), else under it
    };
    const std::vector<Exhibit>& exhibits() const { return _exhibits; }
    /// Where an exhibit is on the screen now (viewport pixels); empty when behind the camera.
    Rect2 screen_rect(const Exhibit& e) const;
    /// Its world bounds (meshes, used instance slots, emitter boxes).
    static Aabb world_bounds(const Exhibit& e);

protected:
    void ready() override;
    void process(double dt) override;
    void input(InputEvent& event) override;

private:
    struct Page {
        std::string name;
        Node3D* root = nullptr;
        Camera3D* camera = nullptr;
        float solar = 0.15f; ///< the world's solar distance while the page shows
    };
    Page& _page_root(int index, const std::string& name, float solar);
    void _exhibit(int page, const std::string& caption, std::vector<const Node3D*> parts, bool caption_above = false);
    void _apply_look();
    void _build_header();
    void _update_captions();
    void _build_shapes();
    void _build_materials();
    void _build_rock_and_ground();
    void _build_flora();
    void _build_sky();
    void _build_light();
    void _build_fog();
    void _build_particles();
    void _build_field();

    int _page = 0;
    double _time = 0.0, _sweep_t = 0.0;
    float _field_solar = 0.2f;
    std::vector<Page> _pages;
    std::vector<Exhibit> _exhibits;
    std::vector<Label*> _captions;  // one per exhibit
    Node3D* _world = nullptr;
    Node3D* _field = nullptr; // shared by the sky and field pages
    WorldEnvironment* _env = nullptr;
    DirectionalLight3D* _sun = nullptr;
    CanvasLayerNode* _overlay = nullptr;
    Label* _title = nullptr;
    Label* _status = nullptr;
    Label* _readout = nullptr;
};

} // namespace kel::game
