// 3D surface shader (ShaderMaterial3D "shaders/umbra_cloak"): the Umbra troopers' cloaks and
// hoods. A dark crimson cloth whose seams glow crimson and whose silhouette burns magenta, so a
// trooper reads against snow, sky and ground at the freeze's darkest, whatever the light.
uniform vec3 cloth;        //= 0.22, 0.03, 0.09
uniform vec3 seam;         //= 1.0, 0.08, 0.3
uniform vec3 edge;         //= 1.0, 0.3, 0.85
uniform float glow;        //= 1.0

void fragment() {
    ALBEDO = srgb_to_linear(cloth);
    ROUGHNESS = 0.55;
    float ndv = clamp(dot(normalize(NORMAL), VIEW_DIR), 0.0, 1.0);
    float rim = 1.0 - ndv;
    rim *= rim;
    // Seams in rings down the cloak, soft-edged so they do not shimmer at a distance.
    float ring = abs(fract(LOCAL_POSITION.y * 2.4 + 0.25) - 0.5);
    float seam_line = 1.0 - smoothstep(0.04, 0.12, ring);
    vec3 core = srgb_to_linear(seam) * (0.55 + 1.8 * seam_line);
    EMISSION = (core + srgb_to_linear(edge) * (rim * 3.2)) * glow;
}
