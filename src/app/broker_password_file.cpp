/*
 * Keeps the MQTT broker password in a file of its own beside the settings file, and reads it back
 * only when that file is private. read treats a missing file as no password and no problem. Any
 * other stat failure, a file that is not regular, any group or other permission bit, or another
 * owner yields a problem text and no password. write replaces the file through a 0600 temporary
 * file and a rename; an empty password removes it instead. Every failure comes back as a sentence
 * to show, and success returns an empty string.
 */
#include "app/broker_password_file.h"

#include "publish/broker_password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/** A file descriptor closed when it goes. */
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    /** Closes now; false with errno set when the close failed. */
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// Loops until every byte is written, because write may take fewer bytes than asked for; an
// interrupted call (EINTR) is retried instead of failing.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString BrokerPasswordFile::besideSettings(const QString& settingsPath)
{
    return QFileInfo(settingsPath).dir().filePath(QStringLiteral("mqtt-password"));
}

BrokerPasswordFile::BrokerPasswordFile(QString path)
    : path_(std::move(path))
{
}

BrokerPasswordFile::Read BrokerPasswordFile::read() const
{
    Read out;
    const QByteArray local = QFile::encodeName(path_);
    struct stat st { };
    if (::stat(local.constData(), &st) != 0) {
        // A missing file is not an error: out stays empty, meaning no password is kept.
        if (errno != ENOENT)
            out.problem = QStringLiteral("The MQTT password file %1 cannot be read: %2.")
                              .arg(QDir::toNativeSeparators(path_), systemReason(errno));
        return out;
    }
    // Keeps the permission bits only. Then mode & 077 catches any group or other bit: 0644 & 077 =
    // 044 refuses the file, while 0600 & 077 = 0 passes.
    const mode_t mode = st.st_mode & 07777;
    if (!S_ISREG(st.st_mode) || (mode & 077) != 0 || st.st_uid != ::getuid()) {
        out.problem
            = QStringLiteral("The MQTT password file %1 has mode %2%3, so others may read or change "
                             "it. The password in it is not used.\nMake it yours alone (chmod 600 %1), "
                             "or enter the password again in ComSetup \u203a Publishing\u2026.")
                  .arg(QDir::toNativeSeparators(path_))
                  .arg(QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0')),
                      st.st_uid != ::getuid() ? QStringLiteral(" and belongs to someone else") : QString());
        return out;
    }
    QString error;
    if (!BrokerPassword::readFile(path_, &out.password, &error))
        out.problem = error.left(1).toUpper() + error.mid(1) + QLatin1Char('.');
    return out;
}

QString BrokerPasswordFile::write(const QString& password) const
{
    // An empty password means none is kept, so the file is removed instead of holding an empty
    // line.
    if (password.isEmpty())
        return remove();
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("The MQTT password cannot be kept: the folder %1 cannot be made.")
            .arg(QDir::toNativeSeparators(folder));
    const auto fail = [this](int error) {
        return QStringLiteral("The MQTT password cannot be kept in %1: %2.")
            .arg(QDir::toNativeSeparators(path_), systemReason(error));
    };
    // mkstemp makes the file with mode 0600, so the password is never in a
    // file others can read, not even for a moment.
    QByteArray temp = QFile::encodeName(path_) + ".XXXXXX";
    Descriptor fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        return fail(errno);
    const auto dropTemp = [&temp] { ::unlink(temp.constData()); };
    // fchmod sets 0600 again, and fsync runs before close so the bytes are flushed before the
    // rename makes them the file's content.
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0 || !writeAll(fd.get(), password.toUtf8() + '\n')
        || ::fsync(fd.get()) != 0 || !fd.close()) {
        const int error = errno;
        dropTemp();
        return fail(error);
    }
    // The rename puts the new file in place in one step, so a reader sees the old password or the
    // new one, never half a file.
    if (::rename(temp.constData(), QFile::encodeName(path_).constData()) != 0) {
        const int error = errno;
        dropTemp();
        return fail(error);
    }
    return {};
}

QString BrokerPasswordFile::remove() const
{
    // A file that is already missing counts as removed.
    if (::unlink(QFile::encodeName(path_).constData()) == 0 || errno == ENOENT)
        return {};
    return QStringLiteral("The MQTT password file %1 cannot be removed: %2.")
        .arg(QDir::toNativeSeparators(path_), systemReason(errno));
}
