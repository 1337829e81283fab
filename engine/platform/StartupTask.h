// A piece of start-up work run beside the main thread where the platform has threads (the
// desktop), and inline, at once on the caller's thread, where it has none (a browser page that
// is not cross-origin isolated).
#pragma once

#include <functional>
#include <future>

namespace kel {

class StartupTask {
public:
    /// Starts `work` (or, without threads, runs it to the end before returning).
    static StartupTask start(std::function<void()> work);
    /// Returns once the work has ended.
    void wait();

private:
    std::future<void> _done;
};

} // namespace kel
