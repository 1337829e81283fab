/*
 * Pads a value to sixteen floats, then lets the declared type, not the value's own count, choose
 * the glUniform call.
 */
#include "engine/gfx/GLParams.h"

#include "engine/platform/Gl.h"

#include <algorithm>

namespace kel {

void gl_upload_param(int loc, ParamType type, const ParamValue& v) {
    if (loc < 0) return;
    float f[16];
    const int n = std::clamp(v.count, 0, 16);
    // The matrix calls read 9 or 16 floats, so the unused tail must be zeroed.
    for (int i = 0; i < 16; ++i) f[i] = i < n ? v.v[i] : 0.0f;
    switch (type) {
    case ParamType::FLOAT: glUniform1f(loc, f[0]); break;
    case ParamType::INT: glUniform1i(loc, int(f[0])); break;
    case ParamType::VEC2: glUniform2f(loc, f[0], f[1]); break;
    case ParamType::VEC3: glUniform3f(loc, f[0], f[1], f[2]); break;
    // Only count 3 gets alpha 1; two components upload as (x, y, 0, 0).
    case ParamType::VEC4: glUniform4f(loc, f[0], f[1], f[2], v.count == 3 ? 1.0f : f[3]); break;
    case ParamType::MAT3: glUniformMatrix3fv(loc, 1, GL_FALSE, f); break;
    case ParamType::MAT4: glUniformMatrix4fv(loc, 1, GL_FALSE, f); break;
    case ParamType::SAMPLER2D: break;
    }
}

} // namespace kel
