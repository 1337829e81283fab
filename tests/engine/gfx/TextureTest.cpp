// Generated textures (white, glow, gradients, seamless noise) and PNG in/out, all on the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/gfx/Noise.h"
#include "engine/gfx/Texture.h"
#include "support/TempDir.h"

namespace kel {
namespace {

TEST(Texture, WhiteIsOpaqueWhite64) {
    TextureRef t = make_white_texture();
    ASSERT_EQ(t->width(), 64);
    ASSERT_EQ(t->height(), 64);
    // Each byte is checked, alpha included. ASSERT stops at the first wrong one instead of
    // reporting up to 64 x 64 x 4 = 16384 of them.
    for (uint8_t b : t->image().pixels) ASSERT_EQ(b, 255);
}

TEST(Texture, GlowAlphaFollowsItsStops) {
    struct Case { float t, alpha; };
    // The curve is straight between its stops, so the values in between are midpoints: 0.09 lies
    // halfway from 0 to 0.18 and gives (1 + 0.55) / 2 = 0.775, and 0.34 gives (0.55 + 0.14) / 2 =
    // 0.345. Past the rim, as at 1.3, it stays 0.
    const Case cases[] = {{0.0f, 1.0f}, {0.09f, 0.775f}, {0.18f, 0.55f}, {0.34f, 0.345f},
                          {0.5f, 0.14f}, {0.75f, 0.07f}, {1.0f, 0.0f}, {1.3f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(glow_alpha(c.t), c.alpha, 1e-4f) << "t = " << c.t;

    Image img = make_glow_image();
    ASSERT_EQ(img.width, 128);
    ASSERT_EQ(img.height, 128);
    // Pixels along the horizontal radius; pixel x has its centre at t = (x + 0.5 - 64) / 64.
    struct Px { int x; float alpha; };
    // For x = 75, t = 11.5 / 64 = 0.18, the stop at 0.55. The tolerance of 0.01 takes in the
    // rounding to bytes (1 / 255 = 0.004) and row 64 lying half a pixel off the centre.
    const Px along[] = {{64, 0.98f}, {75, 0.551f}, {96, 0.137f}, {127, 0.0f}};
    for (const Px& p : along) EXPECT_NEAR(img.alpha(p.x, 64), p.alpha, 0.01f) << "x = " << p.x;
    // Beyond the radius (corners) nothing shows; the colour is white everywhere; it is round.
    EXPECT_EQ(img.alpha(0, 0), 0.0f);
    EXPECT_EQ(img.alpha(127, 127), 0.0f);
    EXPECT_EQ(img.alpha(64, 75), img.alpha(75, 64));
    // The centre falls between pixels 63 and 64, so 52 mirrors 75: both lie 11.5 pixels away and
    // must give the same alpha.
    EXPECT_EQ(img.alpha(63 - 11, 64), img.alpha(64 + 11, 64));
    for (int y = 0; y < 128; y += 9)
        for (int x = 0; x < 128; x += 7) ASSERT_EQ(img.at(x, y)[0], 255);
}

TEST(Gradient, EvenlySpacedStops) {
    const Color a(1, 0, 0), b(0, 1, 0), c(0, 0, 1);
    // One colour leaves no span to spread offsets over, so the single stop sits at 0 and a sample
    // elsewhere still gives that colour.
    Gradient one = Gradient::evenly_spaced({a});
    ASSERT_EQ(one.offsets, std::vector<float>({0.0f}));
    EXPECT_EQ(one.sample(0.7f), a);

    Gradient three = Gradient::evenly_spaced({a, b, c});
    ASSERT_EQ(three.offsets, std::vector<float>({0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(three.sample(0.5f), b);
    Color q = three.sample(0.25f);
    EXPECT_NEAR(q.r, 0.5f, 1e-6f);
    EXPECT_NEAR(q.g, 0.5f, 1e-6f);
    EXPECT_EQ(three.sample(-1.0f), a);
    EXPECT_EQ(three.sample(2.0f), c);

    // Pixel x samples the ramp at x / 100, so x = 50 hits the middle stop and the end pixels get
    // the pure end colours. An even width would have no middle pixel.
    Image ramp = make_gradient_image(three, 101, 2);
    EXPECT_EQ(ramp.get(0, 1), a);
    EXPECT_EQ(ramp.get(50, 0), b);
    EXPECT_EQ(ramp.get(100, 1), c);
}

TEST(Noise, PeriodicSimplexRepeatsEveryPeriodInBothAxes) {
    for (int period : {2, 4, 8, 32}) {
        for (int k = 0; k < 50; ++k) {
            // x runs from -3 to 15.1 and y from -5 to 9.9, so negative coordinates and points
            // beyond the smaller periods have to wrap too.
            float x = 0.37f * k - 3.0f, y = 0.61f * k * 0.5f - 5.0f;
            float v = periodic_simplex(x, y, period, 99);
            ASSERT_NEAR(periodic_simplex(x + float(period), y, period, 99), v, 1e-4f) << period;
            ASSERT_NEAR(periodic_simplex(x, y + float(period), period, 99), v, 1e-4f) << period;
            ASSERT_NEAR(periodic_simplex(x - float(period), y - float(period), period, 99), v, 1e-4f) << period;
        }
    }
}

// Mean difference in red levels (0 to 255) between two lines of pixels. With columns set only x0
// and x1 count, otherwise only y0 and y1. One loop over the width serves both directions, so the
// image has to be square.
double mean_abs_diff(const Image& img, int x0, int y0, int x1, int y1, bool columns) {
    // Columns x0 vs x1 (or rows y0 vs y1) over the whole image.
    double sum = 0;
    int n = 0;
    for (int i = 0; i < img.width; ++i) {
        int a = columns ? img.at(x0, i)[0] : img.at(i, y0)[0];
        int b = columns ? img.at(x1, i)[0] : img.at(i, y1)[0];
        sum += std::abs(a - b);
        ++n;
    }
    return sum / n;
}

TEST(Noise, NebulaTexturesAreSeamlessDeterministicAndFullRange) {
    // 512 x 0.0035 = 1.79 cells and 512 x 0.007 = 3.58. Neither is whole, so noise simply cut off
    // at the edge would show a seam.
    for (auto [seed, freq] : {std::pair{1311u, 0.0035f}, std::pair{77u, 0.007f}}) {
        NoiseParams p;
        p.seed = seed;
        p.frequency = freq;
        Image img = make_noise_image(p);
        ASSERT_EQ(img.width, 512);
        ASSERT_EQ(img.height, 512);
        EXPECT_EQ(make_noise_image(p).pixels, img.pixels) << "same params, same pixels";

        // Across the wrap, neighbours differ no more than neighbours inside do; far columns do.
        double inner_x = mean_abs_diff(img, 255, 0, 256, 0, true);
        double inner_y = mean_abs_diff(img, 0, 255, 0, 256, false);
        // Column 511 meets column 0 when the texture repeats.
        double wrap_x = mean_abs_diff(img, 511, 0, 0, 0, true);
        double wrap_y = mean_abs_diff(img, 0, 511, 0, 0, false);
        double far_x = mean_abs_diff(img, 0, 0, 200, 0, true);
        EXPECT_LE(wrap_x, inner_x * 2.0 + 1.0) << "seed " << seed;
        EXPECT_LE(wrap_y, inner_y * 2.0 + 1.0) << "seed " << seed;
        // A flat picture would pass the wrap checks with differences of 0. Here, with wrap_x at 1,
        // columns 200 apart must differ by more than 10 levels.
        EXPECT_GT(far_x, wrap_x * 5.0 + 5.0) << "seed " << seed;

        int lo = 255, hi = 0;
        for (size_t i = 0; i < img.pixels.size(); i += 4) {
            lo = std::min<int>(lo, img.pixels[i]);
            hi = std::max<int>(hi, img.pixels[i]);
            ASSERT_EQ(img.pixels[i + 3], 255);
        }
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 255);
    }
    NoiseParams a, b;
    a.seed = 1; b.seed = 2;
    a.size = b.size = 64;
    EXPECT_NE(make_noise_image(a).pixels, make_noise_image(b).pixels);
}

TEST(Noise, ImagePixelsAreTheFractalSumOfThePeriodicNoise) {
    NoiseParams p;
    p.seed = 1311;
    p.frequency = 0.03f; // 3.84 cells across: period 4
    p.size = 128;
    p.normalize = false; // v = 0.5 + 0.5 * sum / total amplitude
    Image img = make_noise_image(p);
    for (auto [x, y] : {std::pair{0, 0}, {127, 127}, {64, 3}, {5, 100}, {127, 0}}) {
        float sum = 0, amp = 1, total = 0;
        for (int o = 0; o < 5; ++o) {
            // The periods double, 4, 8, 16, 32, 64, and each fits the image a whole number of
            // times, so the sum still tiles. The first scale is therefore 4 / 128 = 0.03125 cells
            // per pixel, not the 0.03 asked for.
            int period = 4 << o;
            float s = float(period) / 128.0f;
            sum += amp * periodic_simplex((x + 0.5f) * s, (y + 0.5f) * s, period, octave_seed(1311, o));
            total += amp;
            amp *= 0.5f;
        }
        // The amplitudes add up to 1.9375, which bounds the range. A sum of 0 becomes 0.5 x 255 +
        // 0.5 = 128.
        int want = int(std::clamp(0.5f + 0.5f * sum / total, 0.0f, 1.0f) * 255.0f + 0.5f);
        EXPECT_NEAR(img.at(x, y)[0], want, 1) << x << "," << y;
    }
}

TEST(Noise, TexturesShareCachedPixelsButAreSeparateObjects) {
    TextureRef a = make_noise_texture(5, 0.01f);
    TextureRef b = make_noise_texture(5, 0.01f);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->image().pixels, b->image().pixels);
    EXPECT_TRUE(a->options().repeat);

    // The slice gives the cache back: textures made before keep their pixels, and the image
    // made again afterwards is the same to the bit.
    const std::vector<uint8_t> before = a->image().pixels;
    // The copy in before lets the next line show whether the release touched pixels that a still
    // uses.
    release_noise_cache();
    EXPECT_EQ(a->image().pixels, before);
    EXPECT_EQ(make_noise_texture(5, 0.01f)->image().pixels, before);
}

TEST(Image, PngRoundTripAndMissingFile) {
    Image img(3, 2, Color::black());
    // The two marked pixels are opposite corners, so a flipped or mirrored picture would not
    // compare equal; the alpha of 128 must survive as well.
    img.set(0, 0, Color(1, 0, 0, 1));
    img.set(2, 1, Color::rgba8(10, 20, 30, 128));
    test::TempDir dir;
    auto file = dir / "shot.png";
    ASSERT_TRUE(img.save_png(file));
    auto back = Image::load_file(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->pixels, img.pixels);

    LogCapture cap;
    EXPECT_FALSE(Image::load_file("/nonexistent/kel/none.png").has_value());
    EXPECT_EQ(cap.count("none.png"), 1);
}

} // namespace
} // namespace kel
