// Frame-building cost of the 2D canvas (2000 mixed primitives + 40 labels), its submission to
// the null and the GL device, and the time to make the nebula's two noise textures.
//
//   ./bench_gfx_canvas                 (SDL_VIDEODRIVER=offscreen for the GL figures)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <SDL.h>

#include "engine/gfx/Canvas.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Noise.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx/Texture.h"

namespace {

using namespace kel;

// Floats for the canvas coordinates; the device and window calls cast them to int.
constexpr float W = 1280, H = 720;

// Holds the inputs of the drawing, built once so that draw() spends its time on canvas calls and
// not on preparing shapes or strings.
struct Scene {
    TextureRef glow = make_glow_texture();
    FontRef font = Font::default_font();
    FontRef heading = Font::default_font()->with_variation(0.9f, 2);
    std::vector<glm::vec2> star, trail;
    std::vector<Color> trail_cols;
    std::vector<float> trail_w;
    std::string labels[40];

    Scene() {
        // Eight corners 45 degrees apart with radii alternating between 10 and 3 make a
        // four-pointed star: k = 0 gives (0, -10), k = 1 about (2.1, -2.1). The outline is
        // concave, so it also exercises that case of polygon filling.
        for (int k = 0; k < 8; ++k) {
            float a = (-90.0f + 45.0f * k) * 3.14159265f / 180.0f, r = k % 2 ? 3.0f : 10.0f;
            star.push_back({std::cos(a) * r, std::sin(a) * r});
        }
        // Each point gets its own colour and width: alpha rises from 0 to 1 and width from 1 to
        // 3.8 along the trail, so the three lists must stay equally long.
        for (int k = 0; k < 8; ++k) {
            trail.push_back({k * 12.0f, std::sin(k * 0.7f) * 8.0f});
            trail_cols.push_back(Color(1.0f, 0.62f, 0.27f, k / 7.0f));
            trail_w.push_back(1.0f + k * 0.4f);
        }
        // Ten labels per sector number: i = 0 reads 1-1 and i = 39 reads 4-10.
        for (int i = 0; i < 40; ++i) labels[i] = "SECTOR " + std::to_string(i / 10 + 1) + "-" + std::to_string(i % 10 + 1) + "  HEAT 82%";
    }

    // 2000 primitives in the proportions a busy campaign screen has, then 40 labels.
    void draw(Canvas& c) const {
        c.begin({W, H});
        int n = 0;
        // The remainder picks the column and the integer division the row: i = 85 lands in column
        // 5, row 2, at (160, 100) with radius 3.
        for (int i = 0; i < 500; ++i, ++n) c.draw_disc({float(i % 40) * 32, float(i / 40) * 50}, 2.0f + float(i % 28), Color(0.6f, 0.85f, 1.0f, 0.8f));
        for (int i = 0; i < 300; ++i, ++n) c.draw_circle({float(i % 30) * 42, float(i / 30) * 70}, 8.0f + float(i % 40), Color(1, 0.25f, 0.65f), 2.0f);
        for (int i = 0; i < 300; ++i, ++n) c.draw_line({float(i) * 4, 10}, {float(i) * 4 + 30, 700}, Color(0.35f, 1, 0.55f, 0.6f), 1.5f);
        for (int i = 0; i < 200; ++i, ++n) {
            // The trail's points are relative to its own origin; the transform moves them to the
            // grid cell and must be popped before the next one.
            c.push_transform(Transform2D::translation({float(i % 20) * 60, float(i / 20) * 70}));
            c.draw_polyline(trail, trail_cols, trail_w);
            c.pop_transform();
        }
        for (int i = 0; i < 200; ++i, ++n) {
            // Each star is turned 0.1 radian further than the one before.
            c.push_transform(Transform2D::trs({float(i % 20) * 64, float(i / 20) * 72}, float(i) * 0.1f));
            c.draw_polygon(star, Color(1, 0.86f, 0.45f));
            c.pop_transform();
        }
        // One push covers all 200 glows, so the material changes once for the group; the pop keeps
        // it off the arcs that follow.
        c.push_material(ShaderMaterial::additive());
        for (int i = 0; i < 200; ++i, ++n) c.draw_texture_rect(glow, {float(i % 25) * 50, float(i / 25) * 90, 48, 48}, Color(1, 0.62f, 0.27f, 0.35f));
        c.pop_material();
        for (int i = 0; i < 150; ++i, ++n) c.draw_arc({float(i % 15) * 85, float(i / 15) * 70}, 20, 0, 4.0f, Color(0.62f, 0.55f, 0.9f), 3);
        for (int i = 0; i < 150; ++i, ++n) {
            c.draw_rounded_rect({float(i % 15) * 85, float(i / 15) * 70, 80, 36}, 14, Color(0.05f, 0.07f, 0.12f, 0.9f));
        }
        // The loops add up to 500 + 300 + 300 + 200 + 200 + 200 + 150 + 150 = 2000; keep that sum
        // when changing the mix.
        benchmark::DoNotOptimize(n);
        c.push_layer(10);
        TextStyle st;
        for (int i = 0; i < 40; ++i) {
            // Sizes run through 16, 22, 28 and 34. Even labels use the plain font at 16 or 28, odd
            // ones the heading at 22 or 34, and every third has an outline, which gives eight
            // combinations of font, size and outline.
            st.size = 16 + (i % 4) * 6;
            st.outline_size = i % 3 == 0 ? 2 : 0;
            const Font& f = i % 2 ? *heading : *font;
            c.draw_text(f, {float(i % 4) * 320, float(i / 4) * 70}, labels[i], st);
        }
        c.pop_layer();
    }
};

Scene& scene() {
    // Built on the first call and then shared, so the building falls to whichever benchmark calls
    // it first.
    static Scene s;
    return s;
}

void BM_CanvasBuildFrame(benchmark::State& state) {
    Canvas c;
    scene().draw(c); // warm the glyph cache
    for (auto _ : state) {
        scene().draw(c);
        benchmark::DoNotOptimize(c.vertices().data());
    }
    // Read after the loop, these describe the last frame; every frame draws the same content.
    CanvasStats s = c.stats();
    state.counters["vertices"] = double(s.vertices);
    state.counters["triangles"] = double(s.triangles);
    state.counters["draw_calls"] = double(s.commands);
}
BENCHMARK(BM_CanvasBuildFrame)->Unit(benchmark::kMicrosecond);

void BM_CanvasBuildAndSubmitNull(benchmark::State& state) {
    Canvas c;
    // With no GL behind it, the extra time over BM_CanvasBuildFrame is the cost of submission on
    // our side.
    auto dev = RenderDevice::create_null({int(W), int(H)});
    for (auto _ : state) {
        scene().draw(c);
        dev->begin_frame(Color::black());
        dev->draw(c);
        dev->end_frame();
    }
}
BENCHMARK(BM_CanvasBuildAndSubmitNull)->Unit(benchmark::kMicrosecond);

// CPU time of building and handing the frame to GL (no wait for the GPU), on whatever context
// SDL gives; under llvmpipe part of the rasterising runs on the CPU too, hence also the
// figure with glFinish.
void BM_CanvasBuildAndSubmitGL(benchmark::State& state) {
    // The final 0 keeps a driver already chosen in the environment. It has to precede the video
    // init, which reads the variable.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) { state.SkipWithError("no SDL video"); return; }
    // SDL applies these attributes when it creates the window and context, so they must be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_Window* win = SDL_CreateWindow("bench", 0, 0, int(W), int(H), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : nullptr;
    // A failed window leaves ctx null too, so one test covers both failures.
    if (!ctx) { state.SkipWithError("no GL context"); if (win) SDL_DestroyWindow(win); return; }
    {
        // The inner block ends the device's life while the context still exists, since releasing
        // GL objects needs one.
        auto dev = RenderDevice::create_gl({int(W), int(H)});
        Canvas c;
        const bool finish = state.range(0) != 0;
        for (auto _ : state) {
            scene().draw(c);
            dev->begin_frame(Color::black());
            dev->draw(c);
            dev->end_frame();
            // Reading the pixels back has to wait until the frame is rendered, so this figure also
            // includes the copy to memory.
            if (finish) benchmark::DoNotOptimize(dev->read_pixels().pixels.data());
        }
        state.SetLabel(finish ? "with readback (GPU work included)" : "submit only");
    }
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
// Argument 0 measures submission alone, 1 adds the readback.
BENCHMARK(BM_CanvasBuildAndSubmitGL)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The nebula backdrop's two textures, generated from scratch every time.
void BM_NebulaNoiseGenerate(benchmark::State& state) {
    for (auto _ : state) {
        NoiseParams a, b;
        // The same seeds and frequencies as in BM_NebulaNoiseCached, so the two figures show what
        // the cache saves.
        a.seed = 1311; a.frequency = 0.0035f;
        b.seed = 77; b.frequency = 0.007f;
        Image ia = make_noise_image(a), ib = make_noise_image(b);
        benchmark::DoNotOptimize(ia.pixels.data());
        benchmark::DoNotOptimize(ib.pixels.data());
    }
}
BENCHMARK(BM_NebulaNoiseGenerate)->Unit(benchmark::kMillisecond);

// What a screen entry pays once the pixels are cached: two new texture objects.
void BM_NebulaNoiseCached(benchmark::State& state) {
    // These untimed calls fill the pixel cache. Their arguments must match those in the loop, or
    // its first pass would generate noise.
    make_noise_texture(1311, 0.0035f);
    make_noise_texture(77, 0.007f);
    for (auto _ : state) {
        // Both references go out of scope at the end of each pass, so letting go of the textures
        // is timed as well.
        TextureRef a = make_noise_texture(1311, 0.0035f), b = make_noise_texture(77, 0.007f);
        benchmark::DoNotOptimize(a.get());
        benchmark::DoNotOptimize(b.get());
    }
}
BENCHMARK(BM_NebulaNoiseCached)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
