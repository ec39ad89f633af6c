#pragma once

#include <functional>

namespace testsupport {

/**
 * Measures how long calls keep the calling thread, and whether they made it
 * wait: a call that blocks (a lock held elsewhere, a socket, a sleep) gives
 * up the processor of its own accord, which the kernel counts as a
 * voluntary context switch. A call that was only pre-empted by a busy
 * machine makes none, so its time is not held against it.
 */
class ThreadWaitMeter {
public:
    /** Runs @p call on this thread and measures it. */
    void measure(const std::function<void()>& call);

    /** The longest call that waited, in milliseconds (0 when none waited). */
    double longestWaitMs() const { return longestWaitMs_; }
    /** The longest call, waiting or not, in milliseconds. */
    double longestMs() const { return longestMs_; }
    int calls() const { return calls_; }

private:
    double longestWaitMs_ = 0;
    double longestMs_ = 0;
    int calls_ = 0;
};

} // namespace testsupport
