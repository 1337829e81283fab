// Uniform upload of shader parameter values, shared by the GL devices of the 2D canvas and the
// 3D renderer. Internal to the drawing modules; needs a current GL context.
#pragma once

#include "engine/gfx/Shader.h"

namespace kel {

/// Writes `value` to the uniform at `location` of the program in use (nothing for -1 and for
/// samplers, which are bound to texture units instead). Missing components read as 0, a
/// colour given without alpha as opaque.
void gl_upload_param(int location, ParamType type, const ParamValue& value);

} // namespace kel
