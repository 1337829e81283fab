// What the slice's person-like play tests share: frames stepped until something holds or
// some game time has passed, and angles brought back to −π..π for turning toward a point.
#pragma once

#include <functional>

namespace kel::test {

class PlayClock {
public:
    virtual ~PlayClock() = default;
    /// One frame of the game (and whatever watches it).
    virtual void frame() = 0;
    /// Game time, seconds.
    virtual double now() = 0;

    /// Frames until `done` holds or `seconds` pass; false on time out.
    bool until(const std::function<bool()>& done, double seconds) {
        const double end = now() + seconds;
        while (!done()) {
            if (now() > end) return false;
            frame();
        }
        return true;
    }
    void wait(double seconds) {
        const double end = now() + seconds;
        while (now() < end) frame();
    }
};

/// `a` radians brought into −π..π.
inline float wrap_angle(float a) {
    constexpr float PI = 3.14159265f;
    while (a > PI) a -= 2.0f * PI;
    while (a < -PI) a += 2.0f * PI;
    return a;
}

} // namespace kel::test
