// The device side of the 3D renderer: executes a prepared Frame3D. The GL back end owns the
// GPU copies of meshes, the render targets and the post-processing programs; the null back
// end does nothing. Internal to the renderer.
#pragma once

#include <cstdint>
#include <memory>

namespace kel {

class Material3D;
class RenderDevice;
struct Frame3D;
struct PassTimes3D;

class Backend3D {
public:
    virtual ~Backend3D() = default;
    /// Draws the frame into framebuffer 0 (its 3D part), leaving 0 bound. With `times`, each
    /// pass is finished before the next starts and its milliseconds added there.
    virtual void execute(const Frame3D& frame, PassTimes3D* times) = 0;
    /// Compiles the variant a material needs for these features.
    virtual void prepare(const Material3D& material, uint32_t features) = 0;

    /// The GL back end on the device's context; the null one for a null device.
    static std::unique_ptr<Backend3D> create(RenderDevice& device);
    /// Makes the images of the shaders' noise texture ahead of create() (a good part of its
    /// cost); any thread may call it, the game does while its window and GL driver start.
    static void prepare_noise();
};

} // namespace kel
