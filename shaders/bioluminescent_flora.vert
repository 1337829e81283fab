// Vertex stage of shaders/bioluminescent_flora: the plants sway in the wind, more toward the
// top (meshes stand centred on their middle), each at its own phase.
uniform float wind; //= 1.0

void vertex() {
    float h = max(VERTEX.y + 0.5, 0.0);
    float ph = dot(INSTANCE_ORIGIN.xz, vec2(0.31, 0.47));
    float sway = (sin(TIME * 1.3 + ph) * 0.07 + sin(TIME * 2.9 + ph * 1.7) * 0.025) * wind * h * h;
    VERTEX.x += sway;
    VERTEX.z += sway * 0.6;
}
