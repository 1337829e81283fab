// The 2D drawing layer in one include: canvas, devices, shaders, textures, text, particles.
// Read this first; each header below says more about its part.
//
//   Canvas.h        Canvas: immediate-mode drawing, rebuilt every frame; batched vertex data on
//                   the CPU (works headless); layers by depth with a camera each; transform,
//                   modulate, material and clip stacks; anti-aliased shapes; text; shader rects.
//   RenderDevice.h  RenderDevice: create_gl (current GL 3.3 core / GLES 3.0 context) or
//                   create_null (--headless); begin_frame / draw(canvas) / end_frame; prepare
//                   (compile now); read_pixels and save_screenshot (PNG).
//   Shader.h        Shaders::load("shaders/planet") -> shaders/planet.frag (+ .vert); the shader
//                   contract (UV, COLOR, LOCAL, TEXTURE, TIME, SIZE, FRAG_COLOR); parameter
//                   defaults as "//= ..." comments; ShaderMaterial = program + values + blend.
//   Texture.h       Texture (CPU pixels kept, GPU copy on demand); make_white_texture,
//                   make_glow_texture, make_gradient_texture, make_noise_texture, Texture::load.
//   Noise.h         Tileable fractal simplex noise (periodic_simplex, make_noise_image).
//   Gradient.h      Colour ramps; Gradient::evenly_spaced.
//   Font.h          Font::default_font (DejaVu Sans Bold via fontconfig), with_variation
//                   (embolden, spacing), measure, layout (wrap, align), glyph atlas.
//   Particles2D.h   CPU particles: bursts and continuous emitters, update(dt) + draw(Canvas&).
//   Image.h         RGBA8 pixel buffer, PNG decode/encode.
//   Math2D.h        Rect2, Transform2D.   Color.h  Color.   Triangulate.h  ear clipping.
//
// Design decisions
//   - Everything is in viewport pixels after the transforms; y grows downward; angles are
//     radians, clockwise on screen.
//   - Colours are straight alpha; vertex colours are 8-bit RGBA.
//   - Anti-aliasing is a one-pixel feathered fringe on every edge, not multisampling, so it
//     costs the same on a phone and under software GL.
//   - Failures are values and log lines: a missing shader or texture draws nothing and logs
//     one error; nothing throws.
//   - One thread: build the canvas, submit it, swap. GPU objects of freed textures and
//     programs are deleted by the device at the start of the next frame.
#pragma once

#include "engine/gfx/Canvas.h"
#include "engine/gfx/Color.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Gradient.h"
#include "engine/gfx/Image.h"
#include "engine/gfx/Math2D.h"
#include "engine/gfx/Noise.h"
#include "engine/gfx/Particles2D.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/Triangulate.h"
