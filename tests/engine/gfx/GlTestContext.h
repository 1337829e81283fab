// A hidden SDL window with a current OpenGL context, for tests that really rasterise.
// Under SDL_VIDEODRIVER=offscreen this is an EGL pbuffer (Mesa llvmpipe), no display needed.
#pragma once

#include <string>

#include <gtest/gtest.h>

struct SDL_Window;

namespace kel::test {

class GlTestContext {
public:
    enum class Api { GL33_CORE, GLES30 };
    GlTestContext(int width, int height, Api api = Api::GL33_CORE);
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    bool ok() const { return _ctx != nullptr; }
    /// Why no context could be made.
    const std::string& why() const { return _why; }
    int width() const { return _w; }
    int height() const { return _h; }

private:
    SDL_Window* _win = nullptr;
    void* _ctx = nullptr;
    std::string _why;
    int _w = 0, _h = 0;
};

} // namespace kel::test

#define KEL_REQUIRE_GL(ctx) \
    if (!(ctx).ok()) GTEST_SKIP() << "no OpenGL context could be created: " << (ctx).why()
