/*
 * Turns four stop signals into stopRequested. Each handler only writes the signal's number as one
 * byte into a non-blocking pipe, whose read end a QSocketNotifier watches on the event loop.
 */
#include "cli/stop_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int stopSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE };

// The write end of the pipe, for the handler; set while a StopSignals exists.
volatile sig_atomic_t writeFd = -1;

void onSignal(int number)
{
    const int fd = writeFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // The result is ignored: a full non-blocking pipe drops the byte rather than stalling the
        // handler.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
}

void setHandler(int number, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent)
{
    // If the pipe cannot be made, no handler is installed and stopRequested is never emitted.
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeFd = fds_[1];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::readPipe);
    for (int number : stopSignals)
        setHandler(number, onSignal);
}

StopSignals::~StopSignals()
{
    // Handlers are put back and writeFd cleared before the descriptors close, so a late signal
    // cannot write into a closed pipe.
    for (int number : stopSignals)
        setHandler(number, number == SIGPIPE ? SIG_IGN : SIG_DFL);
    writeFd = -1;
    notifier_.reset();
    for (int fd : fds_) {
        if (fd >= 0)
            ::close(fd);
    }
}

void StopSignals::readPipe()
{
    unsigned char byte = 0;
    // Reads until the non-blocking pipe is empty, one emission per byte, so two signals give two
    // stopRequested.
    while (::read(fds_[0], &byte, 1) == 1)
        emit stopRequested(byte);
}
