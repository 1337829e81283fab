// 3D surface shader (ShaderMaterial3D "shaders/thruster_flame"): the heart of the thruster's
// burn, laid over the flame's tube (added to it, the tube being near white already where
// nothing blooms, it would only burn white). White-hot at the nozzle, gold, then the ice
// blue of the exhaust, thinning to nothing at the tip; the middle of the cone, where the eye
// looks through the most flame, is brighter than its silhouette, and tongues of heat climb it,
// so it reads as fire without a glow pass.
uniform float flame_length; //= 6.5
uniform float heat;     //= 1.0

void fragment() {
    float t = clamp(LOCAL_POSITION.y / flame_length + 0.5, 0.0, 1.0);  // 0 at the nozzle, 1 at the tip
    float ndv = abs(dot(normalize(NORMAL), VIEW_DIR));
    float body = ndv * ndv * (3.0 - 2.0 * ndv);
    vec3 white = vec3(1.0, 0.96, 0.86), gold = vec3(1.0, 0.74, 0.32), ice = vec3(0.38, 0.72, 1.0);
    vec3 c = t < 0.3 ? mix(white, gold, t / 0.3) : mix(gold, ice, smoothstep(0.3, 0.75, t));
    float around = atan(LOCAL_POSITION.x, LOCAL_POSITION.z);
    float tongues = 0.7 + 0.3 * sin(t * 14.0 - TIME * 11.0 + sin(around * 3.0 + TIME * 2.3) * 1.6);
    float fade = smoothstep(0.0, 0.05, t) * (1.0 - smoothstep(0.45, 1.0, t));
    ALBEDO = vec3(0.0);
    ALPHA = clamp(body * fade * mix(1.0, tongues, smoothstep(0.1, 0.4, t)) * heat, 0.0, 0.92);
    EMISSION = srgb_to_linear(c) * 1.3;
}
