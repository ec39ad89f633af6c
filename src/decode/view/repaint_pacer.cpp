/*
 * Limits repaints to one pass per interval while letting requests made during a pass join it.
 * request() runs a pass at once when the last one is at least interval_ old; otherwise it arms a
 * single timer for the remainder. A zero-delay timer keeps the pass open until control returns to
 * the event loop.
 */
#include "decode/view/repaint_pacer.h"

#include <QElapsedTimer>

RepaintPacer::RepaintPacer(QObject* parent)
    : RepaintPacer(
        [] {
            QElapsedTimer t;
            t.start();
            return t.msecsSinceReference();
        },
        parent)
{
}

RepaintPacer::RepaintPacer(Clock clock, QObject* parent)
    : QObject(parent)
    , clock_(std::move(clock))
{
    boundary_.setSingleShot(true);
    boundary_.setTimerType(Qt::PreciseTimer);
    connect(&boundary_, &QTimer::timeout, this, &RepaintPacer::runPass);
    close_.setSingleShot(true);
    close_.setInterval(0);
    connect(&close_, &QTimer::timeout, this, [this] { open_ = false; });
}

int RepaintPacer::delayFor(qint64 sinceLastPass, int interval)
{
    if (sinceLastPass >= interval || sinceLastPass < 0)
        return 0;
    return interval - int(sinceLastPass);
}

void RepaintPacer::request()
{
    // Requests from slots reacting to this same pass are answered at once.
    if (open_) {
        emit pass();
        return;
    }
    if (boundary_.isActive())
        return;
    const int delay = delayFor(clock_() - lastPass_, interval_);
    if (delay == 0)
        runPass();
    else
        boundary_.start(delay);
}

void RepaintPacer::runPass()
{
    boundary_.stop();
    lastPass_ = clock_();
    open_ = true;
    close_.start();
    emit pass();
}
