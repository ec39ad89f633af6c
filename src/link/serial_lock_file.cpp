#include "link/serial_lock_file.h"

#include "link/serial_open_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString userName(uid_t uid)
{
    if (const passwd* p = ::getpwuid(uid))
        return QString::fromLocal8Bit(p->pw_name);
    return QString::number(uid);
}

/** Whether this user may remove @p file from its folder. */
bool mayRemove(const QString& file, const struct stat& fileStat)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    struct stat folderStat { };
    if (::stat(folder.constData(), &folderStat) != 0 || ::access(folder.constData(), W_OK | X_OK) != 0)
        return false;
    // In a sticky folder such as /run/lock only the file's owner, the
    // folder's owner and root remove a file.
    const uid_t me = ::geteuid();
    return !(folderStat.st_mode & S_ISVTX) || me == 0 || me == fileStat.st_uid || me == folderStat.st_uid;
}

/**
 * Reads the process number and the computer the lock names: the number
 * alone as text (the classic form, often padded with blanks), the number,
 * the program and the computer on three lines (Qt's form), or the number
 * as 4 binary bytes (the oldest form).
 */
void readContents(const QByteArray& bytes, SerialLockFile& lock)
{
    if (bytes.size() == 4 && !bytes.contains('\n')) {
        qint32 binary = 0;
        std::memcpy(&binary, bytes.constData(), 4);
        lock.pid = binary > 0 ? binary : 0;
        return;
    }
    const QList<QByteArray> lines = bytes.split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    lock.pid = ok && pid > 0 ? pid : 0;
    lock.hostname = QString::fromLocal8Bit(lines.value(2).trimmed());
}

} // namespace

QStringList SerialLockFile::defaultFolders()
{
    return { QStringLiteral("/run/lock"), QStringLiteral("/var/lock"), QStringLiteral("/var/lock/lockdev"),
        QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"), QStringLiteral("/etc/locks"),
        QStringLiteral("/tmp"), QStringLiteral("/var/tmp") };
}

QString SerialLockFile::fileNameFor(const QString& devicePath)
{
    QString name = QDir::cleanPath(devicePath);
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

std::optional<SerialLockFile> SerialLockFile::find(
    const QString& devicePath, const QStringList& folders, const QString& procRoot)
{
    QStringList names { fileNameFor(devicePath) };
    const QString target = QFileInfo(devicePath).canonicalFilePath();
    if (!target.isEmpty() && fileNameFor(target) != names.first())
        names << fileNameFor(target);
    for (const QString& folder : folders) {
        for (const QString& name : std::as_const(names)) {
            const QString path = QDir(folder).filePath(name);
            struct stat st { };
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            SerialLockFile lock;
            lock.path = path;
            lock.owner = userName(st.st_uid);
            lock.removable = mayRemove(path, st);
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                readContents(file.read(256), lock);
            if (lock.pid <= 0)
                lock.holder = Holder::Unknown;
            else if (!lock.hostname.isEmpty() && lock.hostname != QSysInfo::machineHostName())
                lock.holder = Holder::OtherComputer;
            else if (QFileInfo::exists(QStringLiteral("%1/%2").arg(procRoot).arg(lock.pid)))
                lock.holder = Holder::Running;
            else
                lock.holder = Holder::Gone;
            if (lock.holder == Holder::Running)
                lock.command
                    = SerialOpenError::commandName(QStringLiteral("%1/%2").arg(procRoot).arg(lock.pid));
            return lock;
        }
    }
    return std::nullopt;
}
