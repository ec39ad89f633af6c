/*
 * Creates a pseudo-terminal pair in raw mode whose device path a driver under test can open, while
 * the test writes and reads on the controlling side. Both ends stay open for the object's life.
 * The controlling side is non-blocking, so write() retries on EAGAIN and read() drains after a
 * poll.
 */
#include "pty_pair.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

PtyPair::PtyPair()
{
    char name[256] = {};
    termios raw {};
    ::cfmakeraw(&raw);
    // On failure both descriptors are -1.
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    path_ = QString::fromLocal8Bit(name);
    // The device side stays open here too until the driver opens it, so the
    // pair does not hang up between the test's steps.
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (slave_ >= 0)
        ::close(slave_);
}

bool PtyPair::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    int idle = 0;
    // Retries EAGAIN 1 ms apart, giving up after 199 retries in a row without progress; any
    // written byte resets the count, and other errors or a zero write fail.
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            idle = 0;
        } else if (n < 0 && errno == EAGAIN && ++idle < 200) {
            ::usleep(1000);
        } else {
            return false;
        }
    }
    return true;
}

QByteArray PtyPair::read(int ms)
{
    QByteArray out;
    pollfd p { master_, POLLIN, 0 };
    // Waits up to ms for the first bytes, then reads until the non-blocking descriptor has nothing
    // more.
    if (::poll(&p, 1, ms) <= 0)
        return out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master_, buf, sizeof buf)) > 0)
        out.append(buf, n);
    return out;
}

termios PtyPair::deviceSettings() const
{
    // Read from the device side, so a test sees the settings the driver applied.
    termios t {};
    ::tcgetattr(slave_, &t);
    return t;
}

int PtyPair::queuedOnDevice() const
{
    int bytes = 0;
    // TIOCINQ gives the bytes queued for reading on the device side; -1 when the ioctl fails.
    if (::ioctl(slave_, TIOCINQ, &bytes) != 0)
        return -1;
    return bytes;
}

bool PtyPair::waitUntilQueuedOnDevice(int bytes, int ms) const
{
    const QDeadlineTimer deadline(ms);
    while (queuedOnDevice() < bytes) {
        if (deadline.hasExpired())
            return false;
        // Polls every half millisecond; a failing ioctl gives -1, which keeps the wait going until
        // the deadline.
        QThread::usleep(500);
    }
    return true;
}

void PtyPair::closeMaster()
{
    if (master_ >= 0)
        ::close(master_);
    // Reset to -1 so that the destructor does not close it a second time.
    master_ = -1;
}

} // namespace testsupport
