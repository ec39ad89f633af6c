/*
 * Times each call with an elapsed timer and compares this thread's voluntary context switch count
 * before and after it, keeping the longest call of all and the longest call during which the count
 * moved.
 */
#include "thread_wait_meter.h"

#include <QElapsedTimer>

#include <algorithm>
#include <sys/resource.h>

namespace testsupport {

namespace {

long voluntarySwitches()
{
    rusage usage {};
    // RUSAGE_THREAD counts only the calling thread, so switches in other threads do not mark a
    // call as waiting.
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

} // namespace

void ThreadWaitMeter::measure(const std::function<void()>& call)
{
    const long switchesBefore = voluntarySwitches();
    QElapsedTimer clock;
    clock.start();
    call();
    const double ms = clock.nsecsElapsed() / 1e6;
    const bool waited = voluntarySwitches() != switchesBefore;
    ++calls_;
    longestMs_ = std::max(longestMs_, ms);
    if (waited)
        longestWaitMs_ = std::max(longestWaitMs_, ms);
}

} // namespace testsupport
