/*
 * Runs the work on its own thread, with the future as the handle wait() blocks on.
 */
#include "engine/platform/StartupTask.h"

namespace kel {

StartupTask StartupTask::start(std::function<void()> work) {
    StartupTask t;
    t._done = std::async(std::launch::async, std::move(work));
    return t;
}

void StartupTask::wait() {
    if (_done.valid()) _done.wait();
}

} // namespace kel
