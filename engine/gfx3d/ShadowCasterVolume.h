// The space from which something can throw the sun's shadow onto what the camera sees: the
// view volume (as far as shadows reach) swept toward the sun. Casters outside it cannot darken
// a visible pixel, so the shadow pass skips them; for the rest of the map the sun's square
// shadow volume would also take in plants and ground off to the sides and behind the camera.
//
//   ShadowCasterVolume v = ShadowCasterVolume::from_view(inverse(view_projection), 0.0f, 0.3f, sun_travel);
//   if (v.intersects(box)) ...draw it into the shadow map
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/gfx3d/Aabb.h"

namespace kel {

struct ShadowCasterVolume {
    static constexpr int MAX_PLANES = 6 + 12;
    glm::vec4 planes[MAX_PLANES]; ///< xyz inward unit normal, w offset
    int count = 0;

    /// The view volume between the fractions `from` and `to` of the way from its near to its far
    /// plane (edges through the eye are straight, so a fraction is a distance along each), swept
    /// along `light_travel` (the way the light goes) toward the light without end. Every plane
    /// is pushed out by `margin` metres (filtered shadow taps reach a little beyond a texel).
    static ShadowCasterVolume from_view(const glm::mat4& inverse_view_projection, float from, float to,
                                        glm::vec3 light_travel, float margin = 0.0f);
    /// False only when the box lies wholly outside one plane (conservative near the corners).
    bool intersects(const Aabb& box) const;
    bool intersects_sphere(glm::vec3 center, float radius) const;
};

} // namespace kel
