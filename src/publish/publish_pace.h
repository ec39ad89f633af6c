#pragma once

#include <QtGlobal>

/**
 * How fast rows are published. Rows logged while publishing keeps up go at
 * once, one credit each; rows that waited (a backlog after an outage or a
 * restart) go at most at the drain rate on top of that, so a long outage
 * does not end in a flood that the broker and the network must swallow at
 * once. Credits for new rows are capped, so rows logged during an outage
 * do not turn into a burst either.
 */
class PublishPace {
public:
    /**
     * @param drainRate rows a second published on top of the rows being logged
     * @param liveCap the most credits new rows can hold (the rows in flight)
     */
    PublishPace(int drainRate, int liveCap);

    /** @p count rows were logged. */
    void rowsAdded(int count);
    /** How many rows may go at @p nowMs (a monotonic clock in milliseconds). */
    int allowance(qint64 nowMs);
    /** @p rows went out (at most the last allowance). */
    void spend(int rows);
    /** Milliseconds from @p nowMs until another row may go; 0 when one may go now. */
    int waitMs(qint64 nowMs);

private:
    void refill(qint64 nowMs);

    double drainRate_;
    double drainCap_;
    int liveCap_;
    int live_ = 0;
    double drain_;
    qint64 lastMs_ = -1;
};
