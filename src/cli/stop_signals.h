#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

/**
 * Turns SIGINT, SIGTERM, SIGHUP and SIGPIPE into a Qt signal on the event
 * loop, so logging stops through the same path as --duration: the output is
 * flushed and closed, the journal committed. SIGHUP comes when the terminal
 * or the ssh connection goes away, SIGPIPE when the reader of a pipe did; a
 * write into that pipe fails with EPIPE as well, which the output sees
 * first. The handler itself only writes a byte to a pipe, which is all a
 * signal handler may safely do.
 *
 * One instance per process; when destroyed it puts back the default
 * handlers (SIGPIPE ignored, so that a write into a closed pipe fails with
 * EPIPE instead of killing the process).
 */
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

signals:
    /** SIGINT, SIGTERM, SIGHUP or SIGPIPE arrived. */
    void stopRequested(int signalNumber);

private:
    void readPipe();

    int fds_[2] = { -1, -1 };
    std::unique_ptr<QSocketNotifier> notifier_;
};
