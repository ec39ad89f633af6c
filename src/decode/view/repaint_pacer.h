#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <limits>

/**
 * Paces the repaints of a live view. A request is served at once when the
 * last pass is at least Interval milliseconds old, otherwise at the next
 * Interval boundary after it, so a flood of data repaints at most about 60
 * times a second while a lone change shows without delay.
 *
 * A pass stays open until control is back in the event loop: every request
 * made meanwhile (the rest of one batch of received data) is served in the
 * same pass, so whatever that batch changes shows together.
 */
class RepaintPacer : public QObject {
    Q_OBJECT
public:
    static constexpr int Interval = 16;
    /** Monotonic milliseconds. */
    using Clock = std::function<qint64()>;

    /** A pacer on the system's monotonic clock. */
    explicit RepaintPacer(QObject* parent = nullptr);
    /** A pacer on another clock (tests). */
    explicit RepaintPacer(Clock clock, QObject* parent = nullptr);

    /** Sets the interval between passes (Interval unless set). */
    void setInterval(int ms) { interval_ = ms; }
    int interval() const { return interval_; }
    /** Times passes on @p clock from now on (tests). */
    void setClock(Clock clock) { clock_ = std::move(clock); }

    /** Asks for a pass: now, or at the next boundary. */
    void request();
    /** True while a pass waits for its boundary. */
    bool isWaiting() const { return boundary_.isActive(); }
    /**
     * Milliseconds from a request to its pass when the last pass ran
     * @p sinceLastPass milliseconds before: 0 from @p interval on, else the
     * rest of the interval.
     */
    static int delayFor(qint64 sinceLastPass, int interval = Interval);

signals:
    /** The views update now. */
    void pass();

private:
    void runPass();

    Clock clock_;
    QTimer boundary_;
    QTimer close_;
    qint64 lastPass_ = std::numeric_limits<qint64>::min() / 2;
    int interval_ = Interval;
    bool open_ = false;
};
