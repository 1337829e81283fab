// The 3D drawing layer in one include: meshes, materials, shaders, lights, the renderer and its
// frame data. Read this first; each header below says more about its part. The nodes that put
// these in a scene tree live in engine/scene3d (Camera3D, MeshNode, InstancedMeshNode,
// DirectionalLight3D, PointLight3D, WorldEnvironment, ParticleEmitter3D, SceneRenderer3D).
//
//   Mesh.h               Mesh: positions, normals, uvs, colours, indices (CPU, versioned); a
//                        height-field grid split into chunks with coarser levels (the terrain).
//   Primitives.h         box, cylinder / cone / prism, sphere / ellipsoid / gem, capsule, torus,
//                        plane, quad.
//   Material3D.h         Material3D (a Shader3D + values + blend, cull, shading, shadows),
//                        ShaderMaterial3D::create("shaders/jungle_rock").
//   StandardMaterial3D.h albedo (+ texture, vertex colour), roughness, metallic, emission and
//                        strength, unshaded, translucent.
//   Shader3D.h           the surface and sky shader contract (what an author reads and writes),
//                        variants, the post programs.
//   GlobalShaderParams.h the program-wide named values shaders read (solar_distance, ...).
//   Environment.h        sky, ambient, fog, glow, exposure, contrast, saturation.
//   InstanceBatch.h      many copies of one mesh: a transform and a colour per slot.
//   ParticleSystem3D.h   CPU particles drawn instanced.
//   RenderScene3D.h      one frame's input as plain data (camera, sun, lights, items).
//   Renderer3D.h         culling, detail, lights per draw, shadow fit, sorting, tiers, stats;
//                        a GL back end and a null one (headless).
//   QualityTier.h        "high" and "low" and what each turns on.
//   Aabb.h, Frustum.h    bounds and culling.
//
// Design decisions
//   - Metres, +Y up, forward is −Z, triangles wind counter-clockwise from their front.
//   - Colours are written as the game writes them (display values); shaders light in linear
//     light (srgb_to_linear, a gamma of 2) and the final blit tone maps (ACES) and shows them.
//   - Forward shading: the sun with one shadow cascade, up to eight point lights per draw, a
//     sky/ground ambient with bounced sun light, analytic fog. Every draw is instanced.
//   - The renderer turns a RenderScene3D into sorted draw lists on the CPU, so the null device
//     (headless, tests, benchmarks) gets the same lists and counts as a GPU would.
//   - Failures are values and log lines: a missing shader file draws nothing and logs once.
//   - Software GL is a target: texture noise instead of computed noise, only the values a
//     surface reads are interpolated, the sky is a cube map drawn when it changes, and the low
//     tier draws the world at a lower resolution under sharp 2D layers.
#pragma once

#include "engine/gfx3d/Aabb.h"
#include "engine/gfx3d/Environment.h"
#include "engine/gfx3d/Frustum.h"
#include "engine/gfx3d/GlobalShaderParams.h"
#include "engine/gfx3d/InstanceBatch.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Mesh.h"
#include "engine/gfx3d/ParticleSystem3D.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/QualityTier.h"
#include "engine/gfx3d/RenderScene3D.h"
#include "engine/gfx3d/Renderer3D.h"
#include "engine/gfx3d/Shader3D.h"
#include "engine/gfx3d/StandardMaterial3D.h"
