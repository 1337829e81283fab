// Lets the economy's skin code (Rewards::apply_skin) write its named
// parameters straight onto a shader material.
#pragma once

#include "engine/gfx/Shader.h"
#include "game/progress/Rewards.h"

namespace kel::game {

class MaterialSink final : public ShaderParameterSink {
public:
    explicit MaterialSink(ShaderMaterial& m) : _m(m) {}
    void set_shader_parameter(std::string_view name, float value) override { _m.set_param(name, value); }
    void set_shader_parameter(std::string_view name, const glm::vec3& value) override { _m.set_param(name, value); }

private:
    ShaderMaterial& _m;
};

} // namespace kel::game
