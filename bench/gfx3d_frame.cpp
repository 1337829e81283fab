// One frame of the 3D test field (a 200 x 200 m height field split into chunks, 1,230
// instanced plants in five batches, 60 meshes, 8 point lights, 3 particle emitters, the sky,
// fog, glow and the sun's shadow), seen from the runner's eye on the launch pad looking down the
// course:
//
//   BM_FieldFrameNull      CPU cost of a frame on the null device: particles, the tree walk,
//                          culling, detail levels, light picking, draw lists (goal < 1.5 ms)
//   BM_FieldFrameGL/high   a finished 1280 x 720 frame on this machine's GL (goal <= 33 ms)
//   BM_FieldFrameGL/low    the same on the low tier (goal <= 16.6 ms)
//
// Counters: draw calls and triangles of every pass, shadow draw calls, instances drawn.
//   ./build/bench/bench_gfx3d_frame                  (llvmpipe uses every core)
//   LP_NUM_THREADS=0 ./build/bench/bench_gfx3d_frame (llvmpipe on the calling thread: the CPU
//                                                     time does not depend on how busy the
//                                                     machine's other cores are)
//   LP_NUM_THREADS=2 ./build/bench/bench_gfx3d_frame (as on a two-core machine)
// KEL_BENCH_PASSES=1 adds each pass's milliseconds (shadow_ms, sky_ms, opaque_ms, ...), every pass
// finished before the next; KEL_BENCH_SHOT=PREFIX saves the field at a fixed shader time as
// PREFIX_high.png / PREFIX_low.png, to compare looks before and after a change.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "bench/PassCounters.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx3d/GlobalShaderParams.h"
#include "engine/gfx3d/Shader3D.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/scene3d/DirectionalLight3D.h"
#include "engine/scene3d/SceneRenderer3D.h"
#include "engine/scene3d/WorldEnvironment.h"
#include "game/art/TestField3D.h"
#include "support/GlWindow.h"

namespace {

using namespace kel;

constexpr int W = 1280, H = 720;

// The field under the light the slice starts in (solar distance 0).
struct Field {
    SceneTree tree;
    Node3D* world = nullptr;
    explicit Field() {
        Resources::set_root(KEL_SOURCE_DIR);
        GlobalShaderParams& g = GlobalShaderParams::instance();
        for (const char* name : {"solar_distance", "thermal_momentum", "phase_blend", "void_progress", "heliovore_reveal"})
            g.declare(name, 0.0f);
        g.set("thermal_momentum", 100.0f);
        tree.set_viewport_size({float(W), float(H)});
        auto screen = std::make_unique<Node3D>("Bench");
        world = screen.get();
        tree.change_screen_to(std::move(screen), "bench/Field");
        tree._flush_screen_change();
        auto* env = world->make<WorldEnvironment>("Environment");
        Environment& e = env->environment;
        e.sky = ShaderMaterial3D::create(Shader3D::load("shaders/kelvarine_sky", Shader3DKind::SKY));
        e.ambient_color = Color(0.58f, 0.52f, 0.44f);
        e.fog_enabled = true;
        e.fog_density = 0.01f;
        e.fog_color = Color(0.85f, 0.66f, 0.5f);
        e.fog_height_falloff = 0.04f;
        e.glow_enabled = true;
        e.glow_intensity = 0.7f;
        e.glow_strength = 1.05f;
        e.glow_bloom = 0.08f;
        e.exposure = 1.05f;
        e.contrast = 1.06f;
        e.saturation = 1.1f;
        auto* sun = world->make<DirectionalLight3D>("SunLight");
        sun->energy = 2.6f;
        sun->color = Color(1.0f, 0.93f, 0.8f);
        sun->shadow_enabled = true;
        sun->shadow_max_distance = 70.0f;
        sun->set_rotation({glm::radians(-38.0f), glm::radians(60.0f), 0.0f});
        auto* cam = world->make<Camera3D>("Eye");
        cam->set_position({0.0f, game::TestField3D::EYE_HEIGHT, 2.0f});
        cam->look_at({0.0f, 3.0f, -40.0f});
        cam->set_fov(75.0f);
        game::TestField3D::build(world);
        step(); // particles in flight
    }
    void step(int frames = 60) {
        for (int i = 0; i < frames; ++i) {
            tree.process_frame(1.0 / 60.0);
            tree.end_frame();
        }
    }
};

void report(benchmark::State& state, const Renderer3D& r) {
    const RenderStats3D& s = r.stats();
    state.counters["draw_calls"] = double(s.draw_calls);
    state.counters["triangles"] = double(s.triangles);
    state.counters["shadow_draws"] = double(s.shadow_draw_calls);
    state.counters["instances"] = double(s.instances_drawn);
    state.counters["chunks"] = double(s.chunks_drawn);
}

void BM_FieldFrameNull(benchmark::State& state) {
    Field field;
    auto dev = RenderDevice::create_null({W, H});
    SceneRenderer3D renderer(*dev);
    renderer.renderer().set_quality(state.range(0) ? QualityTier::LOW : QualityTier::HIGH);
    for (auto _ : state) {
        field.tree.process_frame(1.0 / 60.0);
        field.tree.end_frame();
        renderer.render(field.tree, field.tree.root(), {W, H});
    }
    report(state, renderer.renderer());
    state.SetLabel(state.range(0) ? "low" : "high");
}
BENCHMARK(BM_FieldFrameNull)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FieldFrameGL(benchmark::State& state) {
    test::GlWindow gl(W, H);
    if (!gl.ok()) {
        state.SkipWithError("no GL context (SDL offscreen driver unavailable)");
        return;
    }
    const QualityTier tier = state.range(0) ? QualityTier::LOW : QualityTier::HIGH;
    auto dev = RenderDevice::create_gl({W, H});
    const bool passes = std::getenv("KEL_BENCH_PASSES") != nullptr;
    PassTimes3D sum;
    int timed = 0;
    {
        Field field;
        SceneRenderer3D renderer(*dev);
        renderer.renderer().set_quality(tier);
        auto frame = [&] {
            field.tree.process_frame(1.0 / 60.0);
            field.tree.end_frame();
            dev->begin_frame(Color::black());
            renderer.render(field.tree, field.tree.root(), {W, H});
            dev->end_frame();
            glFinish();
        };
        for (int i = 0; i < 5; ++i) frame(); // compile programs, upload meshes
        renderer.renderer().set_pass_timing(passes);
        for (auto _ : state) {
            frame();
            sum += renderer.renderer().stats().pass_ms;
            ++timed;
        }
        report(state, renderer.renderer());
    }
    if (passes) report_pass_times(state, sum, timed);
    // The same frame every time (a fresh field, a fixed shader time), to compare looks.
    if (const char* shot = std::getenv("KEL_BENCH_SHOT")) {
        Field field;
        SceneRenderer3D renderer(*dev);
        renderer.renderer().set_quality(tier);
        dev->set_shader_time(2.0);
        for (int i = 0; i < 3; ++i) {
            dev->begin_frame(Color::black());
            renderer.render(field.tree, field.tree.root(), {W, H});
            dev->end_frame();
        }
        dev->save_screenshot(std::string(shot) + "_" + quality_tier_name(tier) + ".png");
        dev->set_shader_time(std::nullopt);
    }
    state.SetLabel(quality_tier_name(tier));
}
BENCHMARK(BM_FieldFrameGL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
