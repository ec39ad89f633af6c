#pragma once

/**
 * How long to wait before the next connection attempt: the first wait,
 * then twice the last, up to the longest; each wait is shortened by up to a
 * tenth at random, so that many clients cut off by one broker restart do not
 * come back in step.
 */
class RetrySchedule {
public:
    RetrySchedule(int firstMs, int longestMs);

    /** The wait before the next attempt, in milliseconds. */
    int next();
    /** Starts again from the first wait (after a connection was accepted). */
    void reset() { nextMs_ = firstMs_; }

private:
    int firstMs_;
    int longestMs_;
    int nextMs_;
};
