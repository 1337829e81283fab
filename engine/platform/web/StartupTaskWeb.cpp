/*
 * Runs the work at once on the calling thread: start() returns only after it has finished, which
 * leaves wait() nothing to do.
 */
#include "engine/platform/StartupTask.h"

namespace kel {

StartupTask StartupTask::start(std::function<void()> work) {
    if (work) work();
    return {};
}

void StartupTask::wait() {}

} // namespace kel
