#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

namespace testsupport {

/**
 * A TCP listener on 127.0.0.1 that accepts every connection and never says
 * a word: a broker that hangs after accepting, or something else entirely
 * on the broker's port.
 */
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    /** 0 when no port could be opened. */
    quint16 port() const { return port_; }
    /** Connections accepted so far. */
    int accepted() const { return accepted_; }

private:
    void run();

    int listener_ = -1;
    int stopPipe_[2] = { -1, -1 };
    quint16 port_ = 0;
    std::atomic<int> accepted_ { 0 };
    std::thread thread_;
};

} // namespace testsupport
