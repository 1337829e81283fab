/*
 * Turns an author's surface or sky code into complete GLSL stages, and those into programs kept
 * per feature mask. load and from_source take the text, parse its parameters and note which
 * built-in values it reads. variant then has vertex_stage and fragment_stage join defines, shared
 * helpers, the author's code and a closing main(), which fills global variables, calls the
 * author's function and reads the globals back. post_program builds the renderer's own passes from
 * fixed text with the same defines and helpers. Loaded shaders, the standard shader and post
 * programs sit in function-local statics, and variants in their shader; these maps take no lock,
 * so calls must not overlap across threads.
 */
#include "engine/gfx3d/Shader3D.h"

#include <algorithm>
#include <regex>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/gfx3d/Frame3D.h"

namespace kel {

namespace {

// ---- the wrapper around an author's code ------------------------------------------------------

// Shared by every stage: constants and the helpers authors may call.
const char* const COMMON = R"(#define PI 3.14159265
uniform float TIME;
uniform vec3 CAMERA_POSITION;
uniform sampler2D NOISE_TEXTURE; // seamless; RGBA: fractal noise with 4, 8, 16, 32 features across
vec3 srgb_to_linear(vec3 c) { return c * c; }
vec4 srgb_to_linear(vec4 c) { return vec4(c.rgb * c.rgb, c.a); }
float kel_hash13(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}
float kel_noise3(vec3 p) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = mix(kel_hash13(i), kel_hash13(i + vec3(1.0, 0.0, 0.0)), f.x);
    float b = mix(kel_hash13(i + vec3(0.0, 1.0, 0.0)), kel_hash13(i + vec3(1.0, 1.0, 0.0)), f.x);
    float c = mix(kel_hash13(i + vec3(0.0, 0.0, 1.0)), kel_hash13(i + vec3(1.0, 0.0, 1.0)), f.x);
    float d = mix(kel_hash13(i + vec3(0.0, 1.0, 1.0)), kel_hash13(i + vec3(1.0, 1.0, 1.0)), f.x);
    return mix(mix(a, b, f.y), mix(c, d, f.y), f.z);
}
float kel_fbm3(vec3 p, int octaves) {
    float sum = 0.0, amp = 0.5, norm = 0.0;
    for (int i = 0; i < 6; ++i) {
        if (i >= octaves) break;
        sum += kel_noise3(p) * amp;
        norm += amp;
        amp *= 0.5;
        p = p * 2.03 + vec3(17.1, 9.3, 4.7);
    }
    return norm > 0.0 ? sum / norm : 0.0;
}
)";

// Exposure and white balance act on linear light; contrast and saturation act after the square
// root, on display values, with contrast pivoting on 0.5. Clamping to zero first keeps negative
// light out of the curve, and the 1e-5 floor keeps black from dividing by zero. With exposure,
// contrast, saturation and balance at 1, white at 1.0 goes through the curve as 2.54 / 3.16 =
// 0.804 and comes out as sqrt(0.804) = 0.897.
const char* const TONEMAP_FN = R"(uniform vec4 TONE_PARAMS; // exposure, contrast, saturation, keep hue
uniform vec3 TONE_BALANCE;     // white balance gain per channel
vec3 kel_aces(vec3 c) { return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0); } // ACES filmic fit
vec3 kel_tonemap(vec3 c) {
    c = max(c * (TONE_BALANCE * TONE_PARAMS.x), vec3(0.0));
    // Channel by channel the curve bleaches a bright colour toward white; the brightest
    // channel's curve scaling the colour as a whole keeps its hue and saturation.
    float m = max(max(c.r, c.g), c.b);
    vec3 whole = c * (kel_aces(vec3(m)).r / max(m, 1e-5));
    c = mix(kel_aces(c), whole, TONE_PARAMS.w);
    c = sqrt(c);
    c = mix(vec3(0.5), c, TONE_PARAMS.y);
    float l = dot(c, vec3(0.299, 0.587, 0.114));
    return clamp(mix(vec3(l), c, TONE_PARAMS.z), 0.0, 1.0);
}
)";

// The locations are a contract with whatever binds the vertex and instance buffers. An instance's
// transform arrives as three rows of four, and the attributes are copied into plain globals
// because a shader may not write to its inputs. The USES_ blocks must match those in the fragment
// head, since an input the fragment stage reads without a matching output fails to link.
const char* const SURFACE_VERTEX_HEAD = R"(layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 i_row0;
layout(location = 5) in vec4 i_row1;
layout(location = 6) in vec4 i_row2;
layout(location = 7) in vec4 i_color;
uniform mat4 VIEW_PROJECTION;
uniform vec3 CAMERA_RIGHT;
uniform vec3 CAMERA_UP;
out vec3 v_world;
out vec3 v_normal;
#ifdef USES_UV
out vec2 v_uv;
#endif
#ifdef USES_COLOR
out vec4 v_color;
#endif
#ifdef USES_INSTANCE_COLOR
out vec4 v_instance_color;
#endif
#ifdef USES_LOCAL
out vec3 v_local;
#endif
vec3 VERTEX;
vec3 NORMAL;
vec2 UV;
vec4 COLOR;
vec4 INSTANCE_COLOR;
vec3 INSTANCE_ORIGIN;
int INSTANCE_ID;
)";

// c0, c1 and c2 are the instance's axes in the world and their lengths are its scale; the w column
// is its position. With a scale of 2 along x, the normal (1, 1, 0) becomes ns = (0.25, 1, 0) and n
// = (0.5, 1, 0), which is left unnormalised for the fragment stage. The 1e-12 floor guards an axis
// scaled to zero. A billboard ignores VERTEX.z and the instance's rotation, and reads
// INSTANCE_ORIGIN after vertex(), so a change to it there moves the quad; other geometry uses the
// rows directly.
const char* const SURFACE_VERTEX_MAIN = R"(void main() {
    VERTEX = a_position;
    NORMAL = a_normal;
    UV = a_uv;
    COLOR = a_color;
    INSTANCE_COLOR = i_color;
    INSTANCE_ORIGIN = vec3(i_row0.w, i_row1.w, i_row2.w);
    INSTANCE_ID = gl_InstanceID;
    vertex();
    vec3 c0 = vec3(i_row0.x, i_row1.x, i_row2.x);
    vec3 c1 = vec3(i_row0.y, i_row1.y, i_row2.y);
    vec3 c2 = vec3(i_row0.z, i_row1.z, i_row2.z);
#ifdef BILLBOARD
    vec3 world = INSTANCE_ORIGIN + CAMERA_RIGHT * (VERTEX.x * length(c0)) + CAMERA_UP * (VERTEX.y * length(c1));
    vec3 n = CAMERA_POSITION - world;
#else
    vec4 p = vec4(VERTEX, 1.0);
    vec3 world = vec3(dot(i_row0, p), dot(i_row1, p), dot(i_row2, p));
    // The inverse transpose of rotation x scale: the basis times normal / scale².
    vec3 ns = NORMAL / max(vec3(dot(c0, c0), dot(c1, c1), dot(c2, c2)), vec3(1e-12));
    vec3 n = c0 * ns.x + c1 * ns.y + c2 * ns.z;
#endif
    v_world = world;
    v_normal = n;
#ifdef USES_UV
    v_uv = UV;
#endif
#ifdef USES_COLOR
    v_color = COLOR;
#endif
#ifdef USES_INSTANCE_COLOR
    v_instance_color = INSTANCE_COLOR;
#endif
#ifdef USES_LOCAL
    v_local = VERTEX;
#endif
    gl_Position = VIEW_PROJECTION * vec4(world, 1.0);
}
)";

// MAX_LIGHTS sizes the arrays, so the defines must stand before this text. The values an author
// reads and writes are globals, because fragment() takes no arguments and returns nothing; main()
// has to fill them before the call.
const char* const SURFACE_FRAGMENT_HEAD = R"(in vec3 v_world;
in vec3 v_normal;
#ifdef USES_UV
in vec2 v_uv;
#endif
#ifdef USES_COLOR
in vec4 v_color;
#endif
#ifdef USES_INSTANCE_COLOR
in vec4 v_instance_color;
#endif
#ifdef USES_LOCAL
in vec3 v_local;
#endif
out vec4 FRAG_OUT;
uniform vec3 SUN_DIRECTION;     // unit, toward the sun
uniform vec3 SUN_COLOR;         // linear colour x energy (0: no sun)
uniform vec3 AMBIENT_COLOR;     // linear colour x energy
uniform vec3 GROUND_COLOR;      // ambient from below, linear
uniform vec3 FILL_DIRECTION;    // unit, toward the sky light (away from the sun)
uniform vec3 FILL_COLOR;        // linear colour x energy of the sky light
uniform vec3 RIM_COLOR;         // linear colour x energy of the rim light
uniform int LIGHT_COUNT;
uniform vec4 LIGHT_POSITION[MAX_LIGHTS]; // xyz metres, w = 1 / range
uniform vec4 LIGHT_COLOR[MAX_LIGHTS];    // linear colour x energy
uniform highp sampler2DShadow SHADOW_MAP;
uniform mat4 SHADOW_MATRIX;     // world -> shadow map (0..1)
uniform vec4 SHADOW_PARAMS;     // texel size, fade start (m), fade end (m), normal offset (m)
uniform vec4 FOG_PARAMS;        // density at the camera's height (1/m), height falloff (1/m), base height (m), max distance (m)
uniform vec3 FOG_COLOR;         // linear, lit
uniform vec3 FOG_SUN_COLOR;     // linear, scattered toward the sun
uniform samplerCube SKY_CUBE;
vec3 WORLD_POSITION;
vec3 WORLD_NORMAL;
vec3 LOCAL_POSITION;
vec3 VIEW_DIR;
float VIEW_DISTANCE;
vec2 UV;
vec4 COLOR;
vec4 INSTANCE_COLOR;
vec3 ALBEDO;
float ALPHA;
float ROUGHNESS;
float METALLIC;
vec3 EMISSION;
vec3 NORMAL;
float AO;
)";

// Comes after the author's code and relies on globals that main() has set. A point light fades to
// zero at its range: at 5 m with a range of 10 m, nd is 0.5, then 0.25, then 1 - 0.0625 = 0.9375,
// and atten is 0.879 / 5 = 0.176. Points outside the shadow map count as lit, and the normal
// offset keeps a surface from shadowing itself. Fog integrates a density that falls exponentially
// with height along the ray; for a nearly level ray the quotient tends to 1, so the branch avoids
// 0 / 0.
const char* const SURFACE_LIGHTING = R"(float kel_pow5(float x) { float x2 = x * x; return x2 * x2 * x; }
float kel_sun_shadow() {
#ifdef SHADOWS
    vec4 s = SHADOW_MATRIX * vec4(WORLD_POSITION + WORLD_NORMAL * SHADOW_PARAMS.w, 1.0);
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
#ifdef SOFT_SHADOWS
    // Two filtered taps half a texel apart on a diagonal: each already blends four texels.
    float t = SHADOW_PARAMS.x * 0.5;
    float lit = (texture(SHADOW_MAP, vec3(s.xy + vec2(-t, t), s.z)) + texture(SHADOW_MAP, vec3(s.xy + vec2(t, -t), s.z))) * 0.5;
#else
    float lit = texture(SHADOW_MAP, s.xyz);
#endif
    float fade = clamp((VIEW_DISTANCE - SHADOW_PARAMS.y) / max(SHADOW_PARAMS.z - SHADOW_PARAMS.y, 0.001), 0.0, 1.0);
    return mix(lit, 1.0, fade);
#else
    return 1.0;
#endif
}
vec3 kel_direct(vec3 diffuse, vec3 f0, float a2, vec3 N, vec3 V, vec3 L, vec3 radiance) {
    float ndl = dot(N, L);
    if (ndl <= 0.0) return vec3(0.0);
    vec3 H = normalize(L + V);
    float ndh = max(dot(N, H), 0.0);
    float vdh = max(dot(V, H), 0.0);
    float d = ndh * ndh * (a2 - 1.0) + 1.0;
    vec3 F = f0 + (1.0 - f0) * kel_pow5(1.0 - vdh);
    vec3 spec = F * (a2 / (PI * d * d)) * (0.25 / max(vdh * vdh, 0.05));
    return (diffuse * (1.0 - F) + spec * PI) * radiance * ndl;
}
vec3 kel_light(vec3 albedo, float roughness, float metallic, vec3 N, vec3 V) {
    float r = clamp(roughness, 0.04, 1.0);
    float a = r * r;
    float a2 = a * a;
    vec3 f0 = mix(vec3(0.04), albedo, metallic);
    vec3 diffuse = albedo * (1.0 - metallic);
    vec3 total = vec3(0.0);
    if (dot(SUN_COLOR, SUN_COLOR) > 0.0) total += kel_direct(diffuse, f0, a2, N, V, SUN_DIRECTION, SUN_COLOR) * kel_sun_shadow();
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= LIGHT_COUNT) break;
        vec3 L = LIGHT_POSITION[i].xyz - WORLD_POSITION;
        float dist = length(L);
        float nd = dist * LIGHT_POSITION[i].w;
        nd *= nd;
        nd = max(1.0 - nd * nd, 0.0);
        float atten = nd * nd / max(dist, 0.3);
        if (atten <= 0.0) continue;
        total += kel_direct(diffuse, f0, a2, N, V, L / max(dist, 1e-4), LIGHT_COLOR[i].rgb * atten);
    }
    float up = N.y * 0.5 + 0.5;
    vec3 ambient = mix(GROUND_COLOR, AMBIENT_COLOR, up);
    // The open sky on the side away from the sun (wrapped, so it never ends in a hard line).
    ambient += FILL_COLOR * max(dot(N, FILL_DIRECTION) * 0.6 + 0.4, 0.0);
    total += diffuse * ambient * AO;
    float ndv = max(dot(N, V), 1e-3);
    // Edges turning away from the eye catch a rim of light, strongest on what faces up.
    float rim = 1.0 - ndv;
    rim *= rim;
    total += RIM_COLOR * (rim * rim * (0.35 + 0.65 * up) * AO) * (diffuse + 0.25);
    vec3 fa = f0 + (max(vec3(1.0 - r), f0) - f0) * kel_pow5(1.0 - ndv);
    vec3 R = reflect(-V, N);
#ifdef SKY_REFLECTIONS
    vec3 env = textureLod(SKY_CUBE, R, floor(r * 6.0 + 0.5)).rgb; // one mip level: bilinear, not trilinear
    env = mix(GROUND_COLOR, env, smoothstep(-0.25, 0.2, R.y));
#else
    vec3 env = mix(GROUND_COLOR, AMBIENT_COLOR * 1.3, smoothstep(-0.25, 0.4, R.y));
#endif
    total += fa * env * AO;
    return total;
}
vec3 kel_fog(vec3 col) {
#ifdef FOG
    vec3 ray = WORLD_POSITION - CAMERA_POSITION;
    float dist = min(VIEW_DISTANCE, FOG_PARAMS.w);
    float dy = ray.y / max(VIEW_DISTANCE, 1e-4) * dist * FOG_PARAMS.y;
    float depth = FOG_PARAMS.x * dist * (abs(dy) > 1e-4 ? (1.0 - exp(-dy)) / dy : 1.0);
    float f = 1.0 - exp(-max(depth, 0.0));
    float toward = max(dot(-VIEW_DIR, SUN_DIRECTION), 0.0);
    toward *= toward;
    vec3 fog = FOG_COLOR + FOG_SUN_COLOR * (toward * toward);
    return mix(col, fog, f);
#else
    return col;
#endif
}
)";

// Each output gets its default before fragment() runs, so an author sets just what differs, and
// values that are not interpolated read as neutral ones. A back face has its normal flipped toward
// the viewer's side, which lets thin two-sided surfaces light correctly. NORMAL is normalised
// after the call, so an author may leave it at any nonzero length. Fog comes after emission, so
// distant glowing things fade too, and tone mapping comes last because lighting and fog need
// linear values.
const char* const SURFACE_FRAGMENT_MAIN = R"(void main() {
    WORLD_POSITION = v_world;
    vec3 wn = normalize(v_normal);
    WORLD_NORMAL = gl_FrontFacing ? wn : -wn;
#ifdef USES_LOCAL
    LOCAL_POSITION = v_local;
#else
    LOCAL_POSITION = vec3(0.0);
#endif
    vec3 to_cam = CAMERA_POSITION - v_world;
    VIEW_DISTANCE = length(to_cam);
    VIEW_DIR = to_cam / max(VIEW_DISTANCE, 1e-4);
#ifdef USES_UV
    UV = v_uv;
#else
    UV = vec2(0.0);
#endif
#ifdef USES_COLOR
    COLOR = v_color;
#else
    COLOR = vec4(1.0);
#endif
#ifdef USES_INSTANCE_COLOR
    INSTANCE_COLOR = v_instance_color;
#else
    INSTANCE_COLOR = vec4(1.0);
#endif
    ALBEDO = vec3(1.0);
    ALPHA = 1.0;
    ROUGHNESS = 1.0;
    METALLIC = 0.0;
    EMISSION = vec3(0.0);
    NORMAL = WORLD_NORMAL;
    AO = 1.0;
    fragment();
#ifdef UNSHADED
    vec3 col = ALBEDO + EMISSION;
#else
    vec3 col = kel_light(ALBEDO, ROUGHNESS, METALLIC, normalize(NORMAL), VIEW_DIR) + EMISSION;
#endif
    col = kel_fog(col);
#ifdef TONEMAP
    col = kel_tonemap(col);
#endif
    FRAG_OUT = vec4(col, clamp(ALPHA, 0.0, 1.0));
}
)";

// Depth is written without any colour output. This replaces the author's fragment stage, so a
// discard in fragment() cuts no hole in the shadow.
const char* const DEPTH_FRAGMENT = "void main() {}\n";

// Draws without a vertex buffer: vertices 0, 1 and 2 give p = (0,0), (2,0) and (0,2), hence
// corners (-1,-1), (3,-1) and (-1,3), one triangle that covers the whole target without a diagonal
// seam. z = w = 1 puts it on the far plane. The direction is normalised per pixel, since
// interpolation would not keep a unit length.
const char* const SKY_VERTEX = R"(uniform mat4 SKY_INV_VIEW_PROJECTION; // clip space -> world directions
out vec3 v_dir;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vec4 ndc = vec4(p * 2.0 - 1.0, 1.0, 1.0);
    vec4 w = SKY_INV_VIEW_PROJECTION * ndc;
    v_dir = w.xyz / w.w;
    gl_Position = ndc;
}
)";

// SUN_COLOR differs from the surface uniform of the same name, which already includes the energy;
// sky code multiplies by SUN_ENERGY itself where it wants the sun's brightness.
const char* const SKY_FRAGMENT_HEAD = R"(in vec3 v_dir;
out vec4 FRAG_OUT;
uniform vec3 SUN_DIRECTION; // unit, toward the sun
uniform vec3 SUN_COLOR;     // linear, without energy
uniform float SUN_ENERGY;
uniform vec3 FOG_COLOR;     // linear, lit
uniform vec3 FOG_SUN_COLOR; // linear, scattered toward the sun
uniform vec4 FOG_PARAMS;    // density at the camera's height, height falloff, base height, max distance
vec3 EYEDIR;
vec3 SKY_COLOR;
)";

// The fog formula repeats kel_fog with the distance set to the maximum, and the two must change
// together or a seam appears at the horizon. The haze has full strength at d.y = 0 and below, and
// is gone from d.y = 0.35, about 20 degrees up. The result stays linear, because reflections
// sample the same cube map; the background pass applies tone mapping when it draws it.
const char* const SKY_FRAGMENT_MAIN = R"(void main() {
    EYEDIR = normalize(v_dir);
    SKY_COLOR = vec3(0.0);
    sky();
    vec3 c = max(SKY_COLOR, vec3(0.0));
#ifdef FOG
    // At the horizon the sky takes the fog of the farthest distance fog gathers over, so the
    // far ground and the sky meet without a seam; higher up it clears.
    vec3 d = EYEDIR;
    float dy = d.y * FOG_PARAMS.w * FOG_PARAMS.y;
    float depth = FOG_PARAMS.x * FOG_PARAMS.w * (abs(dy) > 1e-4 ? (1.0 - exp(-dy)) / dy : 1.0);
    float f = (1.0 - exp(-max(depth, 0.0))) * (1.0 - smoothstep(0.0, 0.35, d.y));
    float toward = max(dot(d, SUN_DIRECTION), 0.0);
    toward *= toward;
    c = mix(c, FOG_COLOR + FOG_SUN_COLOR * (toward * toward), f);
#endif
    FRAG_OUT = vec4(c, 1.0);
}
)";

// The built-in surface of StandardMaterial3D.
const char* const STANDARD_FRAGMENT = R"(uniform vec4 albedo;               //= 1.0, 1.0, 1.0, 1.0
uniform sampler2D albedo_texture;   //= white
uniform float roughness;            //= 1.0
uniform float metallic;             //= 0.0
uniform vec3 emission;              //= 0.0, 0.0, 0.0
uniform float emission_strength;    //= 1.0
uniform float vertex_color;         //= 0.0
void fragment() {
    vec4 c = srgb_to_linear(albedo * texture(albedo_texture, UV) * mix(vec4(1.0), COLOR, vertex_color) * INSTANCE_COLOR);
    ALBEDO = c.rgb;
    ALPHA = c.a;
    ROUGHNESS = roughness;
    METALLIC = metallic;
    EMISSION = srgb_to_linear(emission) * emission_strength;
}
)";

// Uses the same single triangle as the sky. v_uv runs from 0 to 2 across it, so the visible part
// covers exactly 0 to 1.
const char* const FULLSCREEN_VERTEX = R"(out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Level 0 is read explicitly, because the smaller levels hold downsampled sky and would blur the
// background.
const char* const BACKGROUND_FRAGMENT = R"(in vec3 v_dir;
out vec4 FRAG_OUT;
uniform samplerCube SKY_CUBE;
void main() {
    vec3 c = textureLod(SKY_CUBE, normalize(v_dir), 0.0).rgb;
#ifdef TONEMAP
    c = kel_tonemap(c);
#endif
    FRAG_OUT = vec4(c, 1.0);
}
)";

// With a threshold of 1, a pixel whose brightest channel is 1.5 keeps 0.5 / 2.5 = 0.2 of its
// colour, and one at 3 keeps 2 / 4 = 0.5. GLOW.z is added to that share, so with a value above
// zero even pixels under the threshold glow. Scaling by the brightest channel keeps the hue.
const char* const BLOOM_PREFILTER_FRAGMENT = R"(in vec2 v_uv;
out vec4 FRAG_OUT;
uniform sampler2D SOURCE;
uniform vec2 TEXEL;  // one texel of SOURCE
uniform vec4 GLOW;   // intensity, strength, bloom, threshold
void main() {
    vec3 c = texture(SOURCE, v_uv + TEXEL * vec2(-1.0, -1.0)).rgb + texture(SOURCE, v_uv + TEXEL * vec2(1.0, -1.0)).rgb +
             texture(SOURCE, v_uv + TEXEL * vec2(-1.0, 1.0)).rgb + texture(SOURCE, v_uv + TEXEL * vec2(1.0, 1.0)).rgb;
    c *= 0.25;
    // A soft knee: just above the threshold glows a little, far above it nearly all of it.
    float l = max(c.r, max(c.g, c.b));
    float k = max(l - GLOW.w, 0.0) / (l + 1.0);
    FRAG_OUT = vec4(c * (k + GLOW.z), 1.0);
}
)";

// One blur step: down the levels with WEIGHT 1, and up them added to the larger level.
const char* const BLOOM_BLUR_FRAGMENT = R"(in vec2 v_uv;
out vec4 FRAG_OUT;
uniform sampler2D SOURCE;
uniform vec2 TEXEL;
uniform float WEIGHT;
void main() {
    vec3 c = texture(SOURCE, v_uv).rgb * 0.5;
    c += (texture(SOURCE, v_uv + TEXEL * vec2(-1.0, -1.0)).rgb + texture(SOURCE, v_uv + TEXEL * vec2(1.0, -1.0)).rgb +
          texture(SOURCE, v_uv + TEXEL * vec2(-1.0, 1.0)).rgb + texture(SOURCE, v_uv + TEXEL * vec2(1.0, 1.0)).rgb) * 0.125;
    FRAG_OUT = vec4(c * WEIGHT, 1.0);
}
)";

const char* const COMPOSITE_FRAGMENT = R"(in vec2 v_uv;
out vec4 FRAG_OUT;
uniform sampler2D SCENE;
uniform sampler2D BLOOM;
uniform vec2 TEXEL;       // one texel of SCENE
uniform vec4 GLOW;        // intensity, strength, bloom, threshold
#ifdef FXAA
// Edge luminance of what will be shown: an 8-bit target holds display values already; an HDR
// one is squeezed and brought to display scale first, so a bright edge does not outweigh all.
float kel_edge_luma(vec3 c) {
    float l = dot(c, vec3(0.299, 0.587, 0.114));
#ifdef TONEMAP
    l = sqrt(l / (1.0 + l));
#endif
    return l;
}
// A small FXAA. The pass is drawn at the target's own size, so the centre and its four
// neighbours are fetched as they are, unfiltered (on software GL a filtered tap costs about
// what three of these do). They find an edge and the direction along it; across a real edge
// two bilinear taps a texel and a half along it blend the step away (farther, they smear a
// far trooper into the ground), and a blend that leaves the neighbours' range (a corner, a
// thin line) keeps the centre.
vec3 kel_fxaa(vec2 uv) {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(SCENE, 0) - 1;
    vec3 m = texelFetch(SCENE, p, 0).rgb;
    float ln = kel_edge_luma(texelFetch(SCENE, min(p + ivec2(0, 1), last), 0).rgb);
    float ls = kel_edge_luma(texelFetch(SCENE, max(p - ivec2(0, 1), ivec2(0)), 0).rgb);
    float le = kel_edge_luma(texelFetch(SCENE, min(p + ivec2(1, 0), last), 0).rgb);
    float lw = kel_edge_luma(texelFetch(SCENE, max(p - ivec2(1, 0), ivec2(0)), 0).rgb);
    float lm = kel_edge_luma(m);
    float lo = min(lm, min(min(ln, ls), min(le, lw)));
    float hi = max(lm, max(max(ln, ls), max(le, lw)));
    // Flat, or a point standing out from all four neighbours (a far lamp, a star): kept whole.
    float around_hi = max(max(ln, ls), max(le, lw)), around_lo = min(min(ln, ls), min(le, lw));
    float range = hi - lo;
    if (range < max(0.03, hi * 0.125) || lm - around_hi > range * 0.5 || around_lo - lm > range * 0.5) return m;
    // Along the edge: the luma gradient turned a quarter.
    vec2 dir = vec2(ls - ln, le - lw);
    float reduce = max((ln + ls + le + lw) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-4.0), vec2(4.0)) * TEXEL;
    vec3 b = 0.5 * (texture(SCENE, uv - dir * 0.38).rgb + texture(SCENE, uv + dir * 0.38).rgb);
    float lb = kel_edge_luma(b);
    return (lb < lo || lb > hi) ? m : b;
}
#endif
void main() {
#ifdef FXAA
    vec3 c = kel_fxaa(v_uv);
#else
    vec3 c = texture(SCENE, v_uv).rgb;
#endif
#ifdef TONEMAP
    c = kel_tonemap(c);
#endif
#ifdef BLOOM_ON
    // The glow is screened over the tone-mapped picture: it brightens without burning out.
    vec3 g = clamp(texture(BLOOM, v_uv).rgb * (GLOW.x * 0.5), 0.0, 1.0);
    c = 1.0 - (1.0 - c) * (1.0 - g);
#endif
#ifdef TONEMAP
    // Against banding in gradients: interleaved gradient noise, a dot and two fracts (an 8-bit
    // source was quantised already).
    c += (fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5) / 255.0;
#endif
    FRAG_OUT = vec4(c, 1.0);
}
)";

// A texel of a mip level of a cube face: bilinear at its centre on the level above is the mean
// of the four texels under it.
const char* const SKY_DOWNSAMPLE_FRAGMENT = R"(in vec3 v_dir;
out vec4 FRAG_OUT;
uniform samplerCube SKY_CUBE;
uniform float LOD; // the level read
void main() {
    FRAG_OUT = vec4(textureLod(SKY_CUBE, normalize(v_dir), LOD).rgb, 1.0);
}
)";

// Counts newlines, so a last line without one is not counted.
int count_lines(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

// Its text must open a stage, ahead of the #ifdef blocks and array sizes that depend on it.
// TONEMAP | FOG, for example, gives three lines: MAX_LIGHTS, TONEMAP and FOG.
std::string defines(uint32_t f) {
    // The point lights a draw takes: the shaders' arrays are as long as the draw list's.
    std::string d = "#define MAX_LIGHTS " + std::to_string(DrawCall3D::MAX_LIGHTS) + "\n";
    auto add = [&](uint32_t bit, const char* name) {
        if (f & bit) { d += "#define "; d += name; d += '\n'; }
    };
    add(Shader3DFeature::DEPTH_ONLY, "DEPTH_ONLY");
    add(Shader3DFeature::UNSHADED, "UNSHADED");
    add(Shader3DFeature::SHADOWS, "SHADOWS");
    add(Shader3DFeature::SOFT_SHADOWS, "SOFT_SHADOWS");
    add(Shader3DFeature::BILLBOARD, "BILLBOARD");
    add(Shader3DFeature::TONEMAP, "TONEMAP");
    add(Shader3DFeature::FOG, "FOG");
    add(Shader3DFeature::SKY_REFLECTIONS, "SKY_REFLECTIONS");
    // The macro has a name of its own because BLOOM is a sampler in the composite shader; an empty
    // macro called BLOOM would erase that identifier from the source.
    add(Shader3DFeature::BLOOM, "BLOOM_ON");
    add(Shader3DFeature::FXAA, "FXAA");
    return d;
}

// Wrapper text, the author's code under "#line 1 1", then the rest under the wrapper's own
// line numbers again.
std::string assemble(std::initializer_list<const char*> head, const std::string& author, std::initializer_list<const char*> tail) {
    std::string out;
    for (const char* h : head) out += h;
    out += "#line 1 1\n";
    out += author;
    // A directive must start its own line; without this newline the next #line would be glued to
    // the author's last line.
    if (!author.empty() && author.back() != '\n') out += '\n';
    // Taking the author's lines off the total makes the tail's numbers independent of the length
    // of the author's code. A head of 10 lines, the first directive and 5 author lines ending in a
    // newline make 16, and 16 - 5 + 1 = 12, so the tail is numbered from 12 in source 0.
    out += "#line " + std::to_string(count_lines(out) - count_lines(author) + 1) + " 0\n";
    for (const char* t : tail) out += t;
    return out;
}

// The sky's vertex stage serves the background too (directions from clip space).
std::string post_vertex(PostProgram3D which) {
    return which == PostProgram3D::BACKGROUND || which == PostProgram3D::SKY_DOWNSAMPLE ? SKY_VERTEX : FULLSCREEN_VERTEX;
}

// Built on first use, so a shader loaded during static initialisation finds it ready. The
// transparent comparison lets load search with a string_view without making a string. Entries hold
// shared references, so a loaded shader lives at least until clear_cache.
std::map<std::string, Shader3DRef, std::less<>>& library() {
    static std::map<std::string, Shader3DRef, std::less<>> lib;
    return lib;
}

} // namespace

// ---- shaders --------------------------------------------------------------------------------

Shader3DRef Shader3D::from_source(std::string name, Shader3DKind kind, std::string fragment, std::string vertex) {
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<Shader3D> s(new Shader3D());
    // Has to come before the next line, which moves name away.
    s->_file = name + ".frag";
    s->_name = std::move(name);
    s->_kind = kind;
    s->_fragment = std::move(fragment);
    // A sky has no vertex code of its own, so text passed for one is dropped, along with the
    // parameters it declares.
    s->_vertex = kind == Shader3DKind::SURFACE ? std::move(vertex) : std::string();
    s->_has_source = true;
    std::vector<std::string> problems;
    // The newline keeps the last fragment line and the first vertex line apart. The loop below
    // keeps the first entry of each name, and walks backwards so that an erase shifts only entries
    // it has already compared.
    s->_params = parse_shader_params(s->_fragment + "\n" + s->_vertex, &problems);
    // A parameter declared in both files is one parameter.
    for (size_t i = 0; i < s->_params.size(); ++i)
        for (size_t j = s->_params.size(); j-- > i + 1;)
            if (s->_params[j].name == s->_params[i].name) s->_params.erase(s->_params.begin() + long(j));
    for (auto& p : problems) log_warning(format("Shader %s: %s", s->_file.c_str(), p.c_str()));
    // Word boundaries keep names such as LIFETIME or TIME_SCALE from matching. It is a plain text
    // search, so TIME in a comment counts as well, which at worst marks a shader as changing over
    // time when it does not.
    static const std::regex time_re(R"(\bTIME\b)");
    s->_uses_time = std::regex_search(s->_fragment, time_re) || std::regex_search(s->_vertex, time_re);
    // Only what the surface reads is interpolated: each value carried costs on software GL.
    struct Use { const char* name; const char* define; };
    // An underscore is a word character, so INSTANCE_COLOR or SUN_COLOR does not count as a use of
    // COLOR. Only the fragment text is searched, because a value read in vertex() alone needs no
    // interpolation. Both stages receive the same defines, which keeps their inputs and outputs
    // paired.
    for (const Use& u : {Use{"UV", "USES_UV"}, Use{"COLOR", "USES_COLOR"}, Use{"INSTANCE_COLOR", "USES_INSTANCE_COLOR"},
                         Use{"LOCAL_POSITION", "USES_LOCAL"}})
        if (std::regex_search(s->_fragment, std::regex(std::string("\\b") + u.name + "\\b")))
            s->_uses += std::string("#define ") + u.define + "\n";
    return s;
}

// The name alone is the cache key, so the kind given in the first call holds for later calls with
// that name.
Shader3DRef Shader3D::load(std::string_view name, Shader3DKind kind) {
    auto& lib = library();
    auto it = lib.find(name);
    if (it != lib.end()) return it->second;
    std::string base(name);
    Shader3DRef s;
    if (auto frag = Resources::read_text(base + ".frag")) {
        // A missing .vert file is normal: the empty text makes vertex_stage supply a vertex() that
        // does nothing.
        s = from_source(base, kind, std::move(*frag), Resources::read_text(base + ".vert").value_or(std::string()));
    } else {
        log_error(format("Shader: cannot open %s.frag", base.c_str()));
        std::shared_ptr<Shader3D> missing(new Shader3D());
        missing->_name = base;
        missing->_file = base + ".frag";
        missing->_kind = kind;
        s = missing;
    }
    // A failed load is stored too, so the file is not looked for again and the error is not
    // repeated until clear_cache.
    lib.emplace(base, s);
    return s;
}

const Shader3DRef& Shader3D::standard() {
    // Lives outside the library, so clear_cache leaves it and its compiled variants in place.
    static const Shader3DRef s = from_source("standard", Shader3DKind::SURFACE, STANDARD_FRAGMENT);
    return s;
}

// Shaders still referenced elsewhere stay alive and usable; loading the same name afterwards reads
// the files again and gives a separate object.
void Shader3D::clear_cache() { library().clear(); }

// Returns an index into params(), or -1 for an unknown name. The list does not change after
// from_source, so a caller may keep the index as long as it uses it with the same shader.
int Shader3D::find_param(std::string_view n) const {
    for (size_t i = 0; i < _params.size(); ++i)
        if (_params[i].name == n) return int(i);
    return -1;
}

void Shader3D::warn_unknown_param(std::string_view param) const {
    // The list of names already reported belongs to this shader, so the same unknown name set on
    // another shader is still reported there.
    if (std::find(_warned.begin(), _warned.end(), param) != _warned.end()) return;
    _warned.emplace_back(param);
    // A string_view need not end in a null character, so its length is passed along with the
    // pointer.
    log_warning(format("Shader %s: no parameter \"%.*s\" (ignored)", _name.c_str(), int(param.size()), param.data()));
}

std::string Shader3D::vertex_stage(uint32_t f) const {
    const std::string d = defines(f) + _uses;
    // The sky's vertex text declares everything it uses, so the shared helpers are left out.
    if (_kind == Shader3DKind::SKY) return d + SKY_VERTEX;
    // The wrapper's main() calls vertex() unconditionally, so a definition must exist even when
    // the author wrote none.
    std::string author = _vertex.empty() ? std::string("void vertex() {}\n") : _vertex;
    return assemble({d.c_str(), COMMON, SURFACE_VERTEX_HEAD}, author, {SURFACE_VERTEX_MAIN});
}

// GLSL needs a name declared before its use, which fixes the order: defines, helpers and
// declarations, the author's code, then the lighting and the main() that calls it. The sky is
// tested first, so DEPTH_ONLY has no effect on it.
std::string Shader3D::fragment_stage(uint32_t f) const {
    const std::string d = defines(f) + _uses;
    if (_kind == Shader3DKind::SKY) return assemble({d.c_str(), COMMON, SKY_FRAGMENT_HEAD}, _fragment, {SKY_FRAGMENT_MAIN});
    if (f & Shader3DFeature::DEPTH_ONLY) return d + DEPTH_FRAGMENT;
    return assemble({d.c_str(), COMMON, TONEMAP_FN, SURFACE_FRAGMENT_HEAD}, _fragment,
                    {SURFACE_LIGHTING, SURFACE_FRAGMENT_MAIN});
}

const ShaderProgramRef& Shader3D::post_program(PostProgram3D which, uint32_t features) {
    static std::map<uint32_t, ShaderProgramRef> cache;
    // Bits a pass does not read are cleared before the lookup, so requests that differ only in
    // those share one program instead of compiling duplicates.
    if (which == PostProgram3D::BACKGROUND) features &= Shader3DFeature::TONEMAP;
    else if (which == PostProgram3D::COMPOSITE) features &= Shader3DFeature::BLOOM | Shader3DFeature::TONEMAP | Shader3DFeature::FXAA;
    else features = 0;
    // The pass sits above bit 16 and the features below it, so new feature bits used here must
    // stay under bit 16. COMPOSITE (3) with TONEMAP (0x20) gives the key 0x30020.
    const uint32_t key = uint32_t(which) << 16 | features;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // Both arrays are indexed by the enum's value, so their order must follow PostProgram3D, and a
    // new pass needs an entry in each.
    static const char* const names[] = {"background", "bloom_prefilter", "bloom_blur", "composite", "sky_downsample"};
    static const char* const sources[] = {BACKGROUND_FRAGMENT, BLOOM_PREFILTER_FRAGMENT, BLOOM_BLUR_FRAGMENT,
                                          COMPOSITE_FRAGMENT, SKY_DOWNSAMPLE_FRAGMENT};
    const std::string name = format("renderer 3D %s#%x", names[int(which)], features);
    const std::string d = defines(features);
    std::string frag = d + COMMON + TONEMAP_FN + sources[int(which)];
    // The empty argument stands where variant passes the author's text; these passes have no
    // author and so declare no material parameters.
    ShaderProgramRef p = ShaderProgram::from_complete_stages(name, name, "", std::move(frag), d + post_vertex(which));
    // Inserting into a std::map does not move its existing entries, so references returned earlier
    // stay valid. The cache is not emptied by clear_cache.
    return cache.emplace(key, std::move(p)).first->second;
}

const ShaderProgramRef& Shader3D::variant(uint32_t f) const {
    // The function returns a reference, so the null result needs an object that outlives the call.
    static const ShaderProgramRef none;
    if (!_has_source) return none;
    if (_kind == Shader3DKind::SKY) f &= Shader3DFeature::FOG; // the sky's cube map takes the fog
    // Surface masks are looked up as given, so two that differ in a bit without effect on a
    // surface still make two programs.
    auto it = _variants.find(f);
    if (it != _variants.end()) return it->second;
    // The depth pass runs the author's vertex stage only; its parameters still come from both.
    std::string param_source = _fragment + "\n" + _vertex;
    // The mask in the program's name tells variants apart in messages: TONEMAP | FOG on
    // shaders/jungle_rock is named "shaders/jungle_rock#60".
    ShaderProgramRef p = ShaderProgram::from_complete_stages(format("%s#%x", _name.c_str(), f), _file, param_source,
                                                             fragment_stage(f), vertex_stage(f));
    // The reference stays valid as further variants are added, but no longer than this shader
    // lives; a caller that may outlast it should copy the reference-counted pointer.
    return _variants.emplace(f, std::move(p)).first->second;
}

} // namespace kel
