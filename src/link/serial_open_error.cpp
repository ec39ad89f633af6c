/*
 * Works out why a serial port would not open and turns that into advice the user can act on.
 * diagnose stats the path, probes the node itself with a non-blocking open and tcgetattr, and
 * narrows the failure down to one kind: missing, permission, not a serial device, in use by listed
 * processes, blocked by a lock file, or other. processesHolding scans the fd links below a proc
 * root for the device number and names each holder through commandName. message, permissionAdvice
 * and lockMessage only read the fields that diagnose, or a caller building an OtherDevice error,
 * filled in for that kind.
 */
#include "link/serial_open_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Like userName below, falls back to the numeric id when the system has no entry, so a message
// still names something.
QString groupName(gid_t gid)
{
    if (const group* g = ::getgrgid(gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString userName(uid_t uid)
{
    if (const passwd* p = ::getpwuid(uid))
        return QString::fromLocal8Bit(p->pw_name);
    return QString::number(uid);
}

/** Whether this user is a member of @p gid, and whether this program runs with it. */
std::pair<bool, bool> membership(gid_t gid)
{
    bool now = ::getegid() == gid;
    // getgroups with a zero size returns the count of supplementary groups; if the second call
    // returns a different count, the list is ignored and only the effective gid counts.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(count));
        if (::getgroups(count, groups.data()) == count)
            now = now || std::find(groups.begin(), groups.end(), gid) != groups.end();
    }
    // member also holds when the passwd primary group or the group's member list names this user;
    // it differs from now when the user joined after this process got its groups, which
    // permissionAdvice tells apart.
    bool member = now;
    if (const passwd* me = ::getpwuid(::getuid())) {
        member = member || me->pw_gid == gid;
        if (const group* g = ::getgrgid(gid))
            for (char** name = g->gr_mem; name && *name && !member; ++name)
                member = std::strcmp(*name, me->pw_name) == 0;
    }
    return { member, now };
}

/** How to remove @p lock: by this user, or as its owner or root. */
QString removal(const SerialLockFile& lock)
{
    // Direct rm when this user may remove the file, otherwise sudo, naming the owner only when it
    // is not root.
    if (lock.removable)
        return QStringLiteral("remove it: rm %1").arg(lock.path);
    if (lock.owner == QLatin1String("root"))
        return QStringLiteral("remove it as root: sudo rm %1").arg(lock.path);
    return QStringLiteral("remove it as the user %1 or as root: sudo rm %2").arg(lock.owner, lock.path);
}

/** The number of the pseudo-terminal whose master the fdinfo file @p fdinfo describes; -1 if none. */
int ptyMasterIndex(const QString& fdinfo)
{
    QFile file(fdinfo);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Only the first tty-index line counts; an fdinfo without one gives -1, which never equals a
    // valid pty index.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("tty-index:")) {
            bool ok = false;
            const int index = line.mid(10).trimmed().toInt(&ok);
            return ok ? index : -1;
        }
    }
    return -1;
}

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

QString SerialOpenError::commandName(const QString& procDir)
{
    QFile comm(procDir + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    // The system keeps 15 characters of a command name: one that long may be cut.
    constexpr int kCommLength = 15;
    // A name shorter than 15 characters cannot have been cut, so it is taken as it stands.
    if (name.size() < kCommLength)
        return name;
    // The name the program was started by, else the name of its program file.
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        // cmdline holds NUL-separated arguments; the first one's file name is used only when it
        // extends the comm name, e.g. comm "my-long-logger-" with argument
        // "/usr/bin/my-long-logger-daemon" gives "my-long-logger-daemon".
        const QString started
            = QFileInfo(QString::fromLocal8Bit(cmdline.read(4096).split('\0').value(0))).fileName();
        if (started.startsWith(name))
            return started;
    }
    // The exe link of a program whose file was deleted ends in " (deleted)", which is stripped
    // before the same prefix test; when neither source extends it, the possibly cut comm name is
    // kept.
    QString program = QFileInfo(QFileInfo(procDir + QStringLiteral("/exe")).symLinkTarget()).fileName();
    program.remove(QStringLiteral(" (deleted)"));
    return program.startsWith(name) ? program : name;
}

bool SerialOpenError::groupMayUse() const
{
    // Joining the group root to reach one device would open the whole system.
    return (mode & 0060) == 0060 && !group.isEmpty() && group != QLatin1String("root");
}

QString SerialOpenError::reason() const
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::NotFound:
        return QStringLiteral("the device was not found");
    case Kind::PermissionDenied:
        return QStringLiteral("permission denied");
    case Kind::InUse:
        return QStringLiteral("the device is in use by another program");
    case Kind::NotSerialDevice:
        return QStringLiteral("it is not a serial device");
    case Kind::Locked:
        return QStringLiteral("a lock file stands in the way");
    case Kind::OtherDevice:
        return QStringLiteral("a different device is there");
    case Kind::Other:
        break;
    }
    // Kind::Other falls through to here and shows the system's own text.
    return systemText.isEmpty() ? QStringLiteral("the system gave no reason") : systemText;
}

QString SerialOpenError::message(Advice advice) const
{
    if (kind == Kind::None)
        return {};
    // Where the user picks another port: the window's menu, or the logger's option.
    const QString choose = advice == Advice::Window
        ? QStringLiteral("choose another port in the ComSetup menu")
        : QStringLiteral("give another --port");
    if (kind == Kind::OtherDevice)
        return QStringLiteral(
            "A different device appeared at %1: %2; not taken up. The serial link waits for "
            "%3 at %4.")
            .arg(QFileInfo(devicePath).fileName(), foundDevice, expectedDevice, devicePath);
    const QString cannot = QStringLiteral("Cannot open the serial port %1: ").arg(devicePath);
    // For a lock, the text about the lock file takes the place of the generic reason.
    if (kind == Kind::Locked)
        return cannot + lockMessage(choose);
    QString text = cannot + reason();
    switch (kind) {
    case Kind::NotFound:
        text += QStringLiteral(".\nCheck that the meter's cable is plugged in, or %1.").arg(choose);
        break;
    case Kind::PermissionDenied:
        text += QStringLiteral(".\n") + permissionAdvice();
        break;
    case Kind::InUse:
        // processes can be empty even for InUse, as an EBUSY refusal whose holders belong to other
        // users lists nobody.
        if (!processes.isEmpty())
            text += QStringLiteral(": %1").arg(processes.join(QStringLiteral(", ")));
        text += QStringLiteral(".\nClose the other program, or %1.").arg(choose);
        break;
    case Kind::NotSerialDevice:
        if (!detail.isEmpty())
            text += QStringLiteral(" (%1)").arg(detail);
        text += advice == Advice::Window ? QStringLiteral(".\nChoose the meter's port in the ComSetup menu.")
                                         : QStringLiteral(".\nGive the meter's port with --port.");
        break;
    case Kind::None:
    case Kind::Locked:
    case Kind::OtherDevice:
    case Kind::Other:
        text += QLatin1Char('.');
        break;
    }
    return text;
}

QString SerialOpenError::permissionAdvice() const
{
    // An empty group means the stat in diagnose failed with EACCES before the node's group was
    // read, so a folder on the path is what blocks.
    if (group.isEmpty())
        return QStringLiteral(
            "This user may not reach it: check the permissions of the folders on its path.");
    // Three cases when the group may use the device: this process already runs with the group and
    // was still refused, the user joined the group after this session began, or the user is not a
    // member.
    if (groupMayUse()) {
        if (inGroupNow)
            return QStringLiteral("Your user is in the group %1, which may use the device, and the system "
                                  "still refused (%2).")
                .arg(group, systemText.isEmpty() ? QStringLiteral("no reason given") : systemText);
        if (inGroup)
            return QStringLiteral("The device belongs to the group %1, which your user joined after this "
                                  "session began: log out and in again.")
                .arg(group);
        return QStringLiteral(
            "The device belongs to the group %1: add your user to the group %1 and log in again.")
            .arg(group);
    }
    // No group may use it: joining one would not help.
    return QStringLiteral("The device is for %1 alone (owner %1, group %2, mode %3): adding your user to a "
                          "group would not help. A udev rule can give it to the group dialout; the README "
                          "shows one under \"Serial port permissions\".")
        .arg(owner.isEmpty() ? QStringLiteral("root") : owner, group,
            QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0')));
}

QString SerialOpenError::lockMessage(const QString& choose) const
{
    using Holder = SerialLockFile::Holder;
    // Only a running holder gets the advice to close it; every other holder ends with how to
    // remove the file, because a live program still uses its lock.
    switch (lock.holder) {
    case Holder::Running: {
        const QString who = lock.command.isEmpty()
            ? QStringLiteral("process %1").arg(lock.pid)
            : QStringLiteral("%1 (pid %2)").arg(lock.command).arg(lock.pid);
        return QStringLiteral("the lock file %1 says that %2 uses it.\nClose that program, or %3.")
            .arg(lock.path, who, choose);
    }
    case Holder::Gone:
        return QStringLiteral(
            "a lock file left behind stands in the way: %1, made by process %2, which is no "
            "longer running.\n%3.")
            .arg(lock.path)
            .arg(lock.pid)
            .arg(capitalized(removal(lock)));
    case Holder::OtherComputer:
        return QStringLiteral("the lock file %1 was made on the computer %2.\nIf no program there uses this "
                              "port, %3.")
            .arg(lock.path, lock.hostname, removal(lock));
    case Holder::Unknown:
        // Unknown falls through to the text for a lock that names no process that can be checked.
        break;
    }
    return QStringLiteral("the lock file %1 stands in the way, and it names no process that can be checked.\n"
                          "If no other program uses this port, %2.")
        .arg(lock.path, removal(lock));
}

QStringList SerialOpenError::processesHolding(
    unsigned long deviceNumber, const QString& procRoot, qint64 except)
{
    // The far end of a pseudo-terminal (the simulator, socat) holds its
    // master and often the device side as well: it writes what we read.
    constexpr unsigned kPtySlaveMajor = 136;
    // Pseudo-terminal device sides use majors 136 to 143 with 256 minors each, so the index is
    // (major - 136) * 256 + minor; major 137 with minor 5 gives pty 261. Any other device gets -1,
    // which skips the far-end check.
    const unsigned major = ::major(deviceNumber);
    const int ptyIndex = major >= kPtySlaveMajor && major < kPtySlaveMajor + 8
        ? int((major - kPtySlaveMajor) * 256 + ::minor(deviceNumber))
        : -1;
    QStringList holders;
    const QDir proc(procRoot);
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        pid.toInt(&numeric);
        // Non-numeric entries are skipped, as is the pid in except, so the calling program does
        // not list itself.
        if (!numeric || pid.toLongLong() == except)
            continue;
        const QString procDir = proc.filePath(pid);
        const QDir fds(procDir + QStringLiteral("/fd"));
        bool holds = false;
        bool farEnd = false;
        // Other users' processes are not readable: /proc then tells nothing.
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat st { };
            // stat follows the fd link to the opened file, so st_rdev is the number of the device
            // that descriptor holds; only character devices are compared.
            if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
                continue;
            holds = holds || st.st_rdev == deviceNumber;
            // A process that holds the ptmx master with the same tty index is the far end feeding
            // this pty; it is left out even when it also holds the device side.
            if (ptyIndex >= 0 && !farEnd
                && QFileInfo(fds.filePath(fd)).symLinkTarget().endsWith(QLatin1String("ptmx")))
                farEnd = ptyMasterIndex(procDir + QStringLiteral("/fdinfo/") + fd) == ptyIndex;
        }
        if (holds && !farEnd)
            holders << QStringLiteral("%1 (pid %2)").arg(commandName(procDir), pid);
    }
    return holders;
}

SerialOpenError SerialOpenError::diagnose(const QString& devicePath, const QString& systemText)
{
    return diagnose(devicePath, systemText, QStringLiteral("/proc"), SerialLockFile::defaultFolders());
}

SerialOpenError SerialOpenError::diagnose(const QString& devicePath, const QString& systemText,
    const QString& procRoot, const QStringList& lockFolders)
{
    SerialOpenError e;
    e.devicePath = devicePath;
    e.systemText = systemText;
    const QByteArray path = QFile::encodeName(devicePath);

    struct stat st { };
    // ENOENT and ENOTDIR mean the path is missing; EACCES means a folder on the path blocks this
    // user and leaves group empty for permissionAdvice; any other error becomes Other with the
    // system's text.
    if (devicePath.isEmpty() || ::stat(path.constData(), &st) != 0) {
        e.kind = Kind::NotFound;
        if (!devicePath.isEmpty() && errno != ENOENT && errno != ENOTDIR) {
            e.kind = errno == EACCES ? Kind::PermissionDenied : Kind::Other;
            e.systemText = systemError(errno);
        }
        return e;
    }
    if (!S_ISCHR(st.st_mode)) {
        e.kind = Kind::NotSerialDevice;
        e.detail = S_ISDIR(st.st_mode) ? QStringLiteral("a folder") : QStringLiteral("not a device");
        return e;
    }
    e.group = groupName(st.st_gid);

    // O_NONBLOCK keeps the probe from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the controlling terminal; the descriptor is closed straight away, as the open is
    // only a test.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int openErrno = fd < 0 ? errno : 0;
    int ttyErrno = 0;
    if (fd >= 0) {
        termios tio {};
        if (::tcgetattr(fd, &tio) != 0)
            ttyErrno = errno;
        ::close(fd);
    }

    switch (openErrno) {
    case 0:
    // Success and EBUSY both go on to the search for holders below; EBUSY means another program
    // holds the port exclusively.
    case EBUSY:
        break;
    case EACCES:
    case EPERM:
    case EROFS: {
        e.kind = Kind::PermissionDenied;
        e.systemText = systemError(openErrno);
        e.owner = userName(st.st_uid);
        e.mode = st.st_mode & 07777;
        // Both flags feed permissionAdvice, which tells "log in again" apart from "join the
        // group".
        std::tie(e.inGroup, e.inGroupNow) = membership(st.st_gid);
        return e;
    }
    case ENOENT:
        e.kind = Kind::NotFound;
        return e;
    case ENXIO:
    case ENODEV:
    case EIO:
        // The node exists but no port is behind it, such as /dev/ttyS0 on a
        // computer without that UART.
        e.kind = Kind::NotSerialDevice;
        e.detail = QStringLiteral("no serial port answers at it: %1").arg(systemError(openErrno));
        return e;
    default:
        e.kind = Kind::Other;
        e.systemText = systemError(openErrno);
        return e;
    }

    // The node opened but tcgetattr failed: ENOTTY marks a character device that is not a
    // terminal, and any other error is read as a port that does not answer.
    if (openErrno == 0 && ttyErrno != 0) {
        e.kind = Kind::NotSerialDevice;
        e.detail = ttyErrno == ENOTTY
            ? QStringLiteral("a device, but not a terminal")
            : QStringLiteral("no serial port answers at it: %1").arg(systemError(ttyErrno));
        return e;
    }
    // A terminal that opens for us, or one that is held exclusively: whoever
    // has it open is what stood in the way.
    e.processes = processesHolding(st.st_rdev, procRoot);
    // Even when this probe opened the device, holders found here are the likely reason the
    // caller's own open failed.
    if (openErrno == EBUSY || !e.processes.isEmpty()) {
        e.kind = Kind::InUse;
        return e;
    }
    // The device opens and nobody holds it: a lock file may be what refused.
    if (const std::optional<SerialLockFile> lock = SerialLockFile::find(devicePath, lockFolders, procRoot)) {
        e.kind = Kind::Locked;
        e.lock = *lock;
        return e;
    }
    e.kind = Kind::Other;
    // Nothing else explains the failure, so the caller's systemText stays, or a generic text when
    // the caller gave none.
    if (e.systemText.isEmpty())
        e.systemText = QStringLiteral("the port could not be opened");
    return e;
}
