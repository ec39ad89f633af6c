// Why a serial port cannot be opened, through the real driver on real
// device nodes: missing paths, files and non-terminals, a port already held,
// a node this user may not open, and a lock file in the way.
#include "link/com_port_driver.h"
#include "link/qt_serial_port_io.h"
#include "link/serial_lock_file.h"
#include "link/serial_open_error.h"
#include "support/pty_pair.h"
#include "support/socat_link.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::PtyPair;

namespace {

using Kind = SerialOpenError::Kind;

// Makes a driver with real Qt serial I/O whose device map sends every port name to path.
std::unique_ptr<TComPortDriver> driverOn(const QString& path)
{
    return std::make_unique<TComPortDriver>(
        std::make_unique<QtSerialPortIo>(), ComPortDeviceMap([path](const QString&) { return path; }));
}

// Each path fails before any port is opened. The kind, the path and a fixed message prefix are
// checked, and a fragment tells the cases apart.
TEST(SerialOpenErrorTest, ReasonsFromTheDevice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString dangling = dir.filePath(QStringLiteral("usb-gone-port0"));
    // The link's target ttyUSB9 is never created, so the dangling link must count as NotFound,
    // like a missing path, and not as a file.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("ttyUSB9")), dangling));

    struct Case {
        const char* name;
        QString path;
        Kind kind;
        const char* inMessage;
    };
    // /dev/null is a character device but not a terminal, which the message notes in parentheses.
    const Case cases[] = {
        { "nothing there", QStringLiteral("/nonexistent/ttyUSB0"), Kind::NotFound,
            "the device was not found" },
        { "link to nothing", dangling, Kind::NotFound, "the device was not found" },
        { "plain file", file, Kind::NotSerialDevice, "it is not a serial device (not a device)" },
        { "folder", dir.path(), Kind::NotSerialDevice, "it is not a serial device (a folder)" },
        { "device, no terminal", QStringLiteral("/dev/null"), Kind::NotSerialDevice,
            "it is not a serial device (a device, but not a terminal)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto driver = driverOn(c.path);
        EXPECT_FALSE(driver->OpenPort());
        EXPECT_FALSE(driver->IsOpen());
        const SerialOpenError& e = driver->lastOpenError();
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.devicePath, c.path);
        // Every message begins "Cannot open the serial port <path>: ", whatever the kind.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot open the serial port ") + c.path + ": "))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String(c.inMessage))) << e.message().toStdString();
    }
}

// The holder is this program; the far end of the line, socat, which holds
// its pseudo-terminal, is not named.
TEST(SerialOpenErrorTest, PortHeldByAnotherDriverNamesTheHolder)
{
    if (!testsupport::SocatLink::available())
        GTEST_SKIP() << "socat is not installed (scripts/setup installs it)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    testsupport::SocatLink line(folder.path());
    ASSERT_TRUE(line.start());
    // The first driver holds the port, so a second one on the same path fails as InUse.
    auto holder = driverOn(line.devicePath());
    ASSERT_TRUE(holder->OpenPort());
    auto second = driverOn(line.devicePath());
    EXPECT_FALSE(second->OpenPort());
    const SerialOpenError& e = second->lastOpenError();
    EXPECT_EQ(e.kind, Kind::InUse);
    // A holder is listed as "(pid N)"; only this process may appear, not the socat process on the
    // far end.
    const QString self = QStringLiteral("(pid %1)").arg(QCoreApplication::applicationPid());
    ASSERT_FALSE(e.processes.isEmpty());
    EXPECT_EQ(e.processes.size(), 1) << e.processes.join(' ').toStdString();
    EXPECT_TRUE(e.processes.join(' ').contains(self)) << e.processes.join(' ').toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("in use by another program")))
        << e.message().toStdString();

    // Once the holder closes, the same second driver opens, and its stored error is cleared.
    holder->ClosePort();
    EXPECT_TRUE(second->OpenPort());
    EXPECT_FALSE(second->lastOpenError().failed()) << "a success leaves no reason behind";
}

/** What a child process running as another user learnt; written back through a pipe. */
struct ChildVerdict {
    // -1 means no verdict arrived (pipe, fork or a short read), -2 means the child could not
    // change user, and any other value is the int of a Kind.
    int kind = -1;
    // It starts true, so a verdict that never arrives fails the EXPECT_FALSE(v.opened) checks
    // instead of passing them.
    bool opened = true;
    // Fixed char arrays keep the struct plain bytes that one write can send through the pipe.
    // qstrncpy cuts longer text to fit and ends it with a zero.
    char group[64] = {};
    char message[1024] = {};
};

/**
 * Opens @p path through the driver in a child process running as the user
 * "nobody" (when this test runs as root; as itself otherwise). Root itself
 * passes every permission check, which is why the child is needed. The
 * verdict's kind is -2 when the child could not become "nobody".
 */
ChildVerdict openAsNobody(const QString& path)
{
    // If pipe or fork fails, v goes back with kind -1.
    ChildVerdict v;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return v;
    const pid_t child = ::fork();
    if (child < 0)
        return v;
    if (child == 0) {
        // Nothing of the parent's stays open in the child, the pty's device side included.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != pipeFds[1])
                ::close(fd);
        ChildVerdict mine;
        // Only a root process changes user. Supplementary groups are dropped first, then the gid,
        // then the uid, because after setuid the process could no longer change its groups.
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            mine.kind = -2;
        } else {
            auto driver = driverOn(path);
            mine.opened = driver->OpenPort();
            const SerialOpenError& e = driver->lastOpenError();
            mine.kind = int(e.kind);
            qstrncpy(mine.group, e.group.toLocal8Bit().constData(), sizeof mine.group);
            qstrncpy(mine.message, e.message().toLocal8Bit().constData(), sizeof mine.message);
        }
        // The child sends the whole struct in one write, and the parent treats any shorter read as
        // no verdict.
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &mine, sizeof mine);
        ::_exit(0); // no destructors of the parent's objects in the child
    }
    ::close(pipeFds[1]);
    // The parent closed its copy of the write end just above, so this read returns 0 instead of
    // blocking if the child dies before writing.
    const ssize_t got = ::read(pipeFds[0], &v, sizeof v);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A short or failed read overrides whatever bytes did arrive with -1.
    if (got != ssize_t(sizeof v))
        v.kind = -1;
    return v;
}

/**
 * A node only root and a group may open names the group and the fix when
 * the group may read and write it; a node for root alone names no group to
 * join, since joining one would not help, and points to a udev rule.
 */
TEST(SerialOpenErrorTest, NodeThisUserMayNotOpenGetsAdviceThatHelps)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a node to root needs root";
    // The first and third cases give the node to the group dialout, so the test needs that group
    // to exist.
    const group* dialout = ::getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no group dialout on this machine to give the node to";
    struct Case {
        const char* name;
        gid_t gid;
        mode_t mode;
        const char* advice;
        const char* notSaid;
    };
    // Mode 0660 with group dialout advises joining it. A group without rights (0600) or the root
    // group gives the root-alone text, which must not advise joining but must mention a udev rule.
    const Case cases[] = {
        { "root:dialout 0660", dialout->gr_gid, 0660, "add your user to the group dialout and log in again",
            nullptr },
        { "root:root 0600", 0, 0600, "The device is for root alone (owner root, group root, mode 0600)",
            "add your user" },
        { "root:dialout 0600", dialout->gr_gid, 0600,
            "The device is for root alone (owner root, group dialout, mode 0600)", "add your user" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh pseudo-terminal, so one case's owner and mode never carry over to
        // the next.
        PtyPair pty;
        ASSERT_TRUE(pty.isValid());
        const QByteArray node = QFile::encodeName(pty.devicePath());
        // The owner becomes root and the group the case's gid. The child, no longer root, is then
        // refused by the mode.
        ASSERT_EQ(::chown(node.constData(), 0, c.gid), 0);
        ASSERT_EQ(::chmod(node.constData(), c.mode), 0);
        const ChildVerdict v = openAsNobody(pty.devicePath());
        if (v.kind == -2)
            GTEST_SKIP() << "could not become the user nobody to try the node";
        EXPECT_FALSE(v.opened);
        EXPECT_EQ(v.kind, int(Kind::PermissionDenied)) << v.message;
        const QString message = QString::fromLocal8Bit(v.message);
        EXPECT_TRUE(message.contains(pty.devicePath() + QStringLiteral(": permission denied"))) << v.message;
        EXPECT_TRUE(message.contains(QLatin1String(c.advice))) << v.message;
        if (c.notSaid) {
            EXPECT_FALSE(message.contains(QLatin1String(c.notSaid))) << v.message;
            EXPECT_TRUE(message.contains(QLatin1String("udev rule"))) << v.message;
        }
    }
}

/** A process number no process has: a child that has ended. */
qint64 endedProcess()
{
    // The child exits at once and is reaped, so its number belongs to no running process, unless
    // the system hands it out again.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

/**
 * The user "nobody" meets a lock file root left behind in the lock folder
 * (a stale one, which only root may remove there): the message names the
 * file, says its process is gone and that root must remove it.
 */
TEST(SerialOpenErrorTest, StaleLockFileOfAnotherUserIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a lock file of root's needs root";
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    // Mode 0666 leaves only the lock file to stop the child.
    ASSERT_EQ(::chmod(QFile::encodeName(pty.devicePath()).constData(), 0666), 0);
    // Where Qt SerialPort keeps its locks here: the first lock folder there is.
    QString lockPath;
    // Takes the first default lock folder that exists, in the order defaultFolders() returns them.
    for (const QString& folder : SerialLockFile::defaultFolders()) {
        if (QFileInfo(folder).isDir()) {
            lockPath = QDir(folder).filePath(SerialLockFile::fileNameFor(pty.devicePath()));
            break;
        }
    }
    ASSERT_FALSE(lockPath.isEmpty());
    // An ended process's number makes the holder count as gone.
    const qint64 pid = endedProcess();
    {
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly)) << lockPath.toStdString();
        // The first line is the pid and the third this machine's host name, so the lock is judged
        // as this computer's with a dead process, not another computer's.
        lock.write(
            QStringLiteral("%1\nbrenmoor5082\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toLocal8Bit());
    }
    const ChildVerdict v = openAsNobody(pty.devicePath());
    // Removed before any check or skip, so a failure does not leave the lock file in the shared
    // folder.
    QFile::remove(lockPath);
    if (v.kind == -2)
        GTEST_SKIP() << "could not become the user nobody";
    EXPECT_FALSE(v.opened);
    EXPECT_EQ(v.kind, int(Kind::Locked)) << v.message;
    EXPECT_EQ(QString::fromLocal8Bit(v.message),
        QStringLiteral(
            "Cannot open the serial port %1: a lock file left behind stands in the way: %2, made by "
            "process %3, which is no longer running.\nRemove it as root: sudo rm %2.")
            .arg(pty.devicePath(), lockPath)
            .arg(pid));
}

// find reads a lock file for a device from a list of folders. Each case rewrites the same file and
// checks path, holder, pid, host name and whether it may be removed.
TEST(SerialLockFileTest, WhatTheLockFileSays)
{
    QTemporaryDir locks;
    ASSERT_TRUE(locks.isValid());
    const qint64 me = QCoreApplication::applicationPid();
    const qint64 gone = endedProcess();
    const QString here = QSysInfo::machineHostName();
    // The process number as four raw bytes in this machine's byte order, for the binary case
    // below.
    qint32 binaryPid = qint32(me);
    using Holder = SerialLockFile::Holder;
    struct Case {
        const char* name;
        QByteArray contents;
        Holder holder;
        qint64 pid;
        QString hostname;
    };
    // A host name is only set when the file has a third line. pid is 0 when no number can be read,
    // and the padded case writes the pid right-aligned in ten characters.
    const Case cases[] = {
        { "Qt's form, running", QStringLiteral("%1\nx\n%2\n").arg(me).arg(here).toLocal8Bit(),
            Holder::Running, me, here },
        { "number alone, padded", QStringLiteral("%1\n").arg(me, 10).toLocal8Bit(), Holder::Running, me, "" },
        { "binary number", QByteArray(reinterpret_cast<const char*>(&binaryPid), 4), Holder::Running, me,
            "" },
        { "process gone", QStringLiteral("%1\n").arg(gone).toLocal8Bit(), Holder::Gone, gone, "" },
        { "another computer", QStringLiteral("%1\nminicom\nbench-pc\n").arg(me).toLocal8Bit(),
            Holder::OtherComputer, me, "bench-pc" },
        { "no number", QByteArray("locked\n"), Holder::Unknown, 0, "" },
        { "empty", QByteArray(), Holder::Unknown, 0, "" },
    };
    const QString path = locks.filePath(QStringLiteral("LCK..ttyUSB7"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path);
        // Truncate drops the previous case's longer content before this case writes.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.contents);
        file.close();
        const std::optional<SerialLockFile> lock = SerialLockFile::find(
            QStringLiteral("/dev/ttyUSB7"), { locks.filePath(QStringLiteral("none")), locks.path() });
        ASSERT_TRUE(lock.has_value());
        EXPECT_EQ(lock->path, path);
        EXPECT_EQ(lock->holder, c.holder);
        EXPECT_EQ(lock->pid, c.pid);
        EXPECT_EQ(lock->hostname, c.hostname);
        // The folder is this user's temporary one, so every case may be removed.
        EXPECT_TRUE(lock->removable) << "this user's own folder";
        if (c.holder == Holder::Running) {
            // The full name of this program, which is longer than the 15 characters the system keeps.
            EXPECT_EQ(lock->command, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        }
    }
    // A stable name is looked up under the name of the device it leads to too.
    const QString link = locks.filePath(QStringLiteral("usb-FTDI_FT232R-if00-port0"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
    // The link points at /dev/null, so its lock is found under LCK..null, the name of its target,
    // and not under the link's own name.
    QFile::rename(path, locks.filePath(QStringLiteral("LCK..null")));
    const std::optional<SerialLockFile> viaLink = SerialLockFile::find(link, { locks.path() });
    ASSERT_TRUE(viaLink.has_value());
    EXPECT_EQ(viaLink->path, locks.filePath(QStringLiteral("LCK..null")));
    EXPECT_FALSE(SerialLockFile::find(QStringLiteral("/dev/ttyUSB8"), { locks.path() }).has_value());
    // The name is LCK.. plus the path after /dev/, with slashes as underscores: /dev/pts/5 gives
    // LCK..pts_5.
    EXPECT_EQ(SerialLockFile::fileNameFor(QStringLiteral("/dev/pts/5")), QStringLiteral("LCK..pts_5"));
}

// Each case sets only the fields its kind uses and compares the whole message. An error that did
// not fail gives an empty message.
TEST(SerialOpenErrorTest, MessagesPerReason)
{
    struct Case {
        const char* name;
        SerialOpenError error;
        const char* message;
    };
    const auto error = [](Kind kind, const char* path) {
        SerialOpenError e;
        e.kind = kind;
        e.devicePath = QLatin1String(path);
        return e;
    };
    // inGroup and inGroupNow tell apart a user outside the group, one who joined after the session
    // began, and one already in it whom the system still refuses.
    const auto denied = [&](const char* owner, const char* group, unsigned mode, bool inGroup, bool now) {
        SerialOpenError e = error(Kind::PermissionDenied, "/dev/ttyUSB0");
        e.owner = QLatin1String(owner);
        e.group = QLatin1String(group);
        e.mode = mode;
        e.inGroup = inGroup;
        e.inGroupNow = now;
        e.systemText = QStringLiteral("Permission denied");
        return e;
    };
    // Every lock case uses the same path and pid 812. The holder, owner and removable flag choose
    // the advice: plain rm, the owner or root, or root alone.
    const auto locked = [&](SerialLockFile::Holder holder, const char* owner, bool removable) {
        SerialOpenError e = error(Kind::Locked, "/dev/ttyUSB0");
        e.lock.path = QStringLiteral("/run/lock/LCK..ttyUSB0");
        e.lock.pid = 812;
        e.lock.holder = holder;
        e.lock.owner = QLatin1String(owner);
        e.lock.removable = removable;
        return e;
    };
    SerialOpenError busy = error(Kind::InUse, "/dev/ttyUSB0");
    busy.processes = QStringList { QStringLiteral("minicom (pid 812)"), QStringLiteral("python3 (pid 90)") };
    const SerialOpenError busyUnknown = error(Kind::InUse, "/dev/ttyUSB0");
    SerialOpenError noUart = error(Kind::NotSerialDevice, "/dev/ttyS0");
    noUart.detail = QStringLiteral("no serial port answers at it: Input/output error");
    SerialOpenError other = error(Kind::Other, "/dev/ttyUSB0");
    other.systemText = QStringLiteral("Protocol error");
    SerialOpenError lockRunning = locked(SerialLockFile::Holder::Running, "jo", false);
    lockRunning.lock.command = QStringLiteral("minicom");
    SerialOpenError lockElsewhere = locked(SerialLockFile::Holder::OtherComputer, "root", false);
    lockElsewhere.lock.hostname = QStringLiteral("bench-pc");
    // The root group is never offered even when its mode would allow it, and an empty owner and
    // group point to the folders on the path instead.
    const Case cases[] = {
        { "denied, the group may use it", denied("root", "dialout", 0660, false, false),
            "Cannot open the serial port /dev/ttyUSB0: permission denied.\nThe device belongs to the group "
            "dialout: add your user to the group dialout and log in again." },
        { "denied, joined the group since the login", denied("root", "dialout", 0660, true, false),
            "Cannot open the serial port /dev/ttyUSB0: permission denied.\nThe device belongs to the group "
            "dialout, which your user joined after this session began: log out and in again." },
        { "denied although in the group", denied("root", "dialout", 0660, true, true),
            "Cannot open the serial port /dev/ttyUSB0: permission denied.\nYour user is in the group "
            "dialout, "
            "which may use the device, and the system still refused (Permission denied)." },
        { "denied, for root alone", denied("root", "root", 0600, false, false),
            "Cannot open the serial port /dev/ttyUSB0: permission denied.\nThe device is for root alone "
            "(owner "
            "root, group root, mode 0600): adding your user to a group would not help. A udev rule can give "
            "it "
            "to the group dialout; the README shows one under \"Serial port permissions\"." },
        { "denied, the root group is never advised", denied("root", "root", 0660, false, false),
            "Cannot open the serial port /dev/ttyUSB0: permission denied.\nThe device is for root alone "
            "(owner "
            "root, group root, mode 0660): adding your user to a group would not help. A udev rule can give "
            "it "
            "to the group dialout; the README shows one under \"Serial port permissions\"." },
        { "denied on the way to the node", denied("", "", 0, false, false),
            "Cannot open the serial port /dev/ttyUSB0: permission denied.\nThis user may not reach it: check "
            "the permissions of the folders on its path." },
        { "in use, holders known", busy,
            "Cannot open the serial port /dev/ttyUSB0: the device is in use by another program: minicom (pid "
            "812), python3 (pid 90).\nClose the other program, or choose another port in the ComSetup "
            "menu." },
        { "in use, holder unknown", busyUnknown,
            "Cannot open the serial port /dev/ttyUSB0: the device is in use by another program.\n"
            "Close the other program, or choose another port in the ComSetup menu." },
        { "lock of a running program", lockRunning,
            "Cannot open the serial port /dev/ttyUSB0: the lock file /run/lock/LCK..ttyUSB0 says that "
            "minicom "
            "(pid 812) uses it.\nClose that program, or choose another port in the ComSetup menu." },
        { "lock left behind, this user's", locked(SerialLockFile::Holder::Gone, "jo", true),
            "Cannot open the serial port /dev/ttyUSB0: a lock file left behind stands in the way: "
            "/run/lock/LCK..ttyUSB0, made by process 812, which is no longer running.\nRemove it: rm "
            "/run/lock/LCK..ttyUSB0." },
        { "lock left behind, another user's", locked(SerialLockFile::Holder::Gone, "jo", false),
            "Cannot open the serial port /dev/ttyUSB0: a lock file left behind stands in the way: "
            "/run/lock/LCK..ttyUSB0, made by process 812, which is no longer running.\nRemove it as the user "
            "jo "
            "or as root: sudo rm /run/lock/LCK..ttyUSB0." },
        { "lock of another computer", lockElsewhere,
            "Cannot open the serial port /dev/ttyUSB0: the lock file /run/lock/LCK..ttyUSB0 was made on the "
            "computer bench-pc.\nIf no program there uses this port, remove it as root: sudo rm "
            "/run/lock/LCK..ttyUSB0." },
        { "lock without a number", locked(SerialLockFile::Holder::Unknown, "root", false),
            "Cannot open the serial port /dev/ttyUSB0: the lock file /run/lock/LCK..ttyUSB0 stands in the "
            "way, "
            "and it names no process that can be checked.\nIf no other program uses this port, remove it as "
            "root: sudo rm /run/lock/LCK..ttyUSB0." },
        { "no UART behind the node", noUart,
            "Cannot open the serial port /dev/ttyS0: it is not a serial device (no serial port answers at "
            "it: Input/output error).\nChoose the meter's port in the ComSetup menu." },
        { "anything else", other, "Cannot open the serial port /dev/ttyUSB0: Protocol error." },
        { "no failure", SerialOpenError {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as std::string, so a mismatch prints both texts in the failure output.
        EXPECT_EQ(c.error.message().toStdString(), c.message);
    }
    // The logger's advice names its option instead of the menu.
    EXPECT_TRUE(lockRunning.message(SerialOpenError::Advice::CommandLine)
                    .endsWith(QStringLiteral("Close that program, or give another --port.")));
}

} // namespace
