/*
 * Runs a loopback TCP listener on a port the kernel picks, and a thread that accepts connections
 * and holds them without reading or writing. A pipe wakes the thread when it must stop. If any
 * setup step fails, the constructor leaves the port at 0 and starts no thread; the destructor
 * signals the thread, joins it, and then closes the descriptors.
 */
#include "silent_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

SilentListener::SilentListener()
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // No port is set, so bind takes one the kernel chooses, and getsockname reads it back into
    // address.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener_, 16) != 0
        || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0
        || pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    port_ = ntohs(address.sin_port);
    // The thread starts only once every setup step has succeeded.
    thread_ = std::thread([this] { run(); });
}

SilentListener::~SilentListener()
{
    if (thread_.joinable()) {
        const char stop = 1;
        // One byte makes the pipe's read end readable, which ends the thread's loop.
        [[maybe_unused]] const auto written = write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    for (const int fd : { listener_, stopPipe_[0], stopPipe_[1] })
        if (fd >= 0)
            ::close(fd);
}

void SilentListener::run()
{
    std::vector<int> connections;
    for (;;) {
        pollfd fds[2] = { { listener_, POLLIN, 0 }, { stopPipe_[0], POLLIN, 0 } };
        // A failed poll, such as one cut short by a signal, is simply tried again.
        if (poll(fds, 2, -1) < 0)
            continue;
        // The stop request is checked before accepting, so connections still pending at shutdown
        // are left unaccepted.
        if (fds[1].revents)
            break;
        if (fds[0].revents & POLLIN) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                connections.push_back(fd);
                ++accepted_;
            }
        }
    }
    // Accepted connections stay open until the stop, so a client sees silence rather than a
    // refusal.
    for (const int fd : connections)
        ::close(fd);
}

} // namespace testsupport
