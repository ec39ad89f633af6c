// The ways a logging run meets a broken output or a signal, through the real
// logger on a pseudo-terminal: each row states the exit code, the message and
// the rows that --recover offers afterwards (as --list-runs counts them).
#include "support/logger_process.h"
#include "support/pty_pair.h"
#include "support/records_fixture.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::LoggerProcess;

/** Everything one fault needs: a folder, the meter's line, the logger with a journal of its own. */
struct Bench {
    QTemporaryDir dir;
    testsupport::PtyPair pty;
    std::unique_ptr<LoggerProcess> logger;
    QString reason; ///< the system's reason the full file system gives
    bool mounted = false;
    std::thread reader;
    QByteArray readerGot;
    int next = 1;

    Bench() { logger = std::make_unique<LoggerProcess>(dir.filePath(QStringLiteral("data"))); }
    ~Bench()
    {
        logger.reset();
        for (int fd : pipe)
            if (fd >= 0)
                ::close(fd);
        if (reader.joinable())
            reader.join();
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), path("full") });
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString errors() { return logger->errors(); }

    /** Sends @p n readings, each with a value of its own, @p gapMs apart. */
    void send(int n, int gapMs = 20)
    {
        for (int i = 0; i < n; ++i) {
            pty.write(testsupport::modeFrameBytes(QStringLiteral("1%1B00A")
                                                      .arg(next++ % 10000, 4, 10, QLatin1Char('0'))
                                                      .toLatin1()
                                                      .constData()));
            QTest::qWait(gapMs);
        }
    }
    /** Lines the logger wrote to its standard output (a pipe) so far. */
    QByteArray out;
    int outLines()
    {
        out += logger->process().readAllStandardOutput();
        return int(out.count('\n'));
    }
    /**
     * Standard output into a pipe of the test's own (QProcess keeps its
     * pipe's reading end open until the process ends), read with
     * pipeLines() and closed by closePipe() as a reader that stopped.
     */
    int pipe[2] = { -1, -1 };
    QByteArray piped;
    void pipeStandardOutput()
    {
        ::pipe2(pipe, O_CLOEXEC);
        ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
        const int writeEnd = pipe[1];
        logger->process().setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    }
    int pipeLines()
    {
        if (pipe[1] >= 0) { // the logger has its own copy by now
            ::close(pipe[1]);
            pipe[1] = -1;
        }
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            piped.append(buffer, n);
        return int(piped.count('\n'));
    }
    void closePipe()
    {
        ::close(pipe[0]);
        pipe[0] = -1;
    }

    /** A null character device of the test's own (root may make one), else the system's. */
    QString nullDevice()
    {
        const QString node = path("null-device");
        if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
            return node;
        return QStringLiteral("/dev/null");
    }
    void link(const QString& target, const QString& name) { QFile::link(target, path(name)); }
    /** A small full file system at full/, or, where the test may not mount one, a file size limit. */
    void fullFileSystem(QStringList* args)
    {
        QDir().mkpath(path("full"));
        mounted = QProcess::execute(QStringLiteral("mount"),
                      { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                          QStringLiteral("size=16k"), QStringLiteral("tmpfs"), path("full") })
            == 0;
        if (mounted) {
            reason = QStringLiteral("No space left on device");
            *args << QStringLiteral("-o") << path("full/run.csv");
            return;
        }
        // JSON Lines outgrow the journal's files, so the limit stops the output
        // first; the journal's shared-memory index alone takes 32 KB.
        reason = QStringLiteral("File too large");
        *args << QStringLiteral("-o") << path("full/run.jsonl");
        logger->process().setChildProcessModifier([] {
            rlimit limit { 65536, 65536 };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    qint64 rowsInFile(const QString& name, bool header)
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') - (header ? 1 : 0) : -1;
    }
};

/** Rows the output got, read back from a file or from standard output. */
using Check = std::function<void(Bench&)>;

struct Fault {
    const char* name;
    /** Makes the output and adds the options that name it (--port and --interval 0 come first). */
    std::function<void(Bench&, QStringList&)> arrange;
    /** Runs the logger until its end; false when it could not be started as the case needs. */
    std::function<bool(Bench&, const QStringList&)> act;
    int exitCode;
    /** In its standard error ({dir} the test's folder, {reason} the full file system's); null: nothing at
     * all, the run being --quiet. */
    const char* says;
    /** Rows offered afterwards; -1: every row the run logged, its file's and the one that did not fit. */
    qint64 offered;
    Check check;
};

// Starts, sends three readings, waits until they are logged, sends @p signal.
std::function<bool(Bench&, const QStringList&)> logThreeThen(int signal)
{
    return [signal](Bench& b, const QStringList& args) {
        if (!b.logger->start(args))
            return false;
        b.send(3);
        QTest::qWait(600);
        b.logger->signal(signal);
        return true;
    };
}

// Runs a logger that is to end by itself, feeding it readings meanwhile.
bool feedUntilItEnds(Bench& b, const QStringList& args)
{
    b.logger->process().start(LoggerProcess::program(), args);
    if (!b.logger->process().waitForStarted(5000))
        return false;
    for (int i = 0; i < 100 && b.logger->process().state() == QProcess::Running; ++i)
        b.send(10, 5);
    return true;
}

void stillACharacterDevice(Bench& b, const char* link)
{
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(b.path(QLatin1String(link))).constData(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device is still a device";
}

} // namespace

TEST(LoggerFaults, EveryOutputFaultAndSignalEndsAsItSays)
{
    const Fault faults[] = {
        { "standard output: a pipe whose reader stops after two rows",
            [](Bench& b, QStringList&) { b.pipeStandardOutput(); },
            [](Bench& b, const QStringList& args) {
                if (!b.logger->start(args))
                    return false;
                while (b.pipeLines() < 3 && b.next < 50)
                    b.send(1, 100);
                b.closePipe();
                b.send(5);
                return true;
            },
            0, "the reader of standard output went away after 2 rows", 1, {} },
        { "standard output: /dev/full, CSV (its header fails)",
            [](Bench& b, QStringList&) {
                b.logger->process().setStandardOutputFile(QStringLiteral("/dev/full"));
            },
            feedUntilItEnds, 1, "cannot write standard output: No space left on device", 0, {} },
        { "standard output: /dev/full, JSON Lines (its first row fails)",
            [](Bench& b, QStringList& args) {
                b.logger->process().setStandardOutputFile(QStringLiteral("/dev/full"));
                args << QStringLiteral("--format") << QStringLiteral("jsonl");
            },
            feedUntilItEnds, 1,
            "cannot write standard output: No space left on device; the run's 1 row is kept in the journal",
            1, {} },
        { "standard output: closed",
            [](Bench& b, QStringList&) { b.logger->process().setChildProcessModifier([] { ::close(1); }); },
            feedUntilItEnds, 1, "cannot write standard output: Bad file descriptor", 0, {} },
        { "named output on a full file system", [](Bench& b, QStringList& args) { b.fullFileSystem(&args); },
            feedUntilItEnds, 1, "cannot write {dir}/full/run.", -1, {} },
        { "SIGHUP (the ssh connection dropped), text table",
            [](Bench&, QStringList& args) {
                args << QStringLiteral("-q") << QStringLiteral("-o") << QStringLiteral("run.txt");
            },
            logThreeThen(SIGHUP), 0, nullptr, 0,
            [](Bench& b) { EXPECT_EQ(b.rowsInFile(QStringLiteral("run.txt"), true), 3); } },
        { "SIGPIPE, standard output", [](Bench&, QStringList& args) { args << QStringLiteral("-q"); },
            logThreeThen(SIGPIPE), 0, nullptr, 0, [](Bench& b) { EXPECT_EQ(b.outLines(), 4); } },
        { "SIGTERM, Paradox table",
            [](Bench&, QStringList& args) {
                args << QStringLiteral("-q") << QStringLiteral("-o") << QStringLiteral("run.db");
            },
            logThreeThen(SIGTERM), 0, nullptr, 0,
            [](Bench& b) {
                EXPECT_EQ(testsupport::readWithPxlib(b.path(QStringLiteral("run.db"))).rows.size(), 3);
            } },
        { "SIGINT, JSON Lines",
            [](Bench&, QStringList& args) {
                args << QStringLiteral("-q") << QStringLiteral("-o") << QStringLiteral("run.jsonl");
            },
            logThreeThen(SIGINT), 0, nullptr, 0,
            [](Bench& b) { EXPECT_EQ(b.rowsInFile(QStringLiteral("run.jsonl"), false), 3); } },
        // Refused before the port is opened: a port that does not exist would give exit code 3.
        { "text table through a link to a device",
            [](Bench& b, QStringList& args) {
                b.link(b.nullDevice(), QStringLiteral("link.txt"));
                args = QStringList { QStringLiteral("--port"), QStringLiteral("/nonexistent/ttyUSB9"),
                    QStringLiteral("-o"), QStringLiteral("link.txt") };
            },
            feedUntilItEnds, 2, "link.txt is a character device, not a regular file", 0,
            [](Bench& b) { stillACharacterDevice(b, "link.txt"); } },
        { "CSV through a link to a device, written in place",
            [](Bench& b, QStringList& args) {
                b.link(b.nullDevice(), QStringLiteral("link.csv"));
                args << QStringLiteral("-q") << QStringLiteral("-o") << QStringLiteral("link.csv");
            },
            logThreeThen(SIGTERM), 0, nullptr, 0, [](Bench& b) { stillACharacterDevice(b, "link.csv"); } },
        { "text table through a link to a FIFO",
            [](Bench& b, QStringList& args) {
                ::mkfifo(QFile::encodeName(b.path(QStringLiteral("fifo"))).constData(), 0600);
                b.link(b.path(QStringLiteral("fifo")), QStringLiteral("link.txt"));
                args = QStringList { QStringLiteral("--port"), QStringLiteral("/nonexistent/ttyUSB9"),
                    QStringLiteral("-o"), QStringLiteral("link.txt") };
            },
            feedUntilItEnds, 2, "link.txt is a FIFO, not a regular file", 0, {} },
        { "JSON Lines through a link to a FIFO, written in place",
            [](Bench& b, QStringList& args) {
                const QByteArray fifo = QFile::encodeName(b.path(QStringLiteral("fifo")));
                ::mkfifo(fifo.constData(), 0600);
                b.link(b.path(QStringLiteral("fifo")), QStringLiteral("link.jsonl"));
                b.reader = std::thread([&b, fifo] {
                    QFile f(QString::fromLocal8Bit(fifo));
                    if (f.open(QIODevice::ReadOnly))
                        b.readerGot = f.readAll();
                });
                args << QStringLiteral("-q") << QStringLiteral("-o") << QStringLiteral("link.jsonl");
            },
            logThreeThen(SIGTERM), 0, nullptr, 0,
            [](Bench& b) {
                b.reader.join();
                EXPECT_EQ(b.readerGot.count('\n'), 3);
                EXPECT_TRUE(QFileInfo(b.path(QStringLiteral("fifo"))).exists());
            } },
        { "text table through a link to a regular file",
            [](Bench& b, QStringList& args) {
                QFile old(b.path(QStringLiteral("real.txt")));
                old.open(QIODevice::WriteOnly);
                old.write("old contents\n");
                old.close();
                b.link(b.path(QStringLiteral("real.txt")), QStringLiteral("link.txt"));
                args << QStringLiteral("-q") << QStringLiteral("-o") << QStringLiteral("link.txt");
            },
            logThreeThen(SIGTERM), 0, nullptr, 0,
            [](Bench& b) {
                EXPECT_TRUE(QFileInfo(b.path(QStringLiteral("link.txt"))).isSymLink())
                    << "the link stays a link";
                EXPECT_EQ(b.rowsInFile(QStringLiteral("real.txt"), true), 3) << "its file has the rows";
            } },
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        Bench b;
        ASSERT_TRUE(b.dir.isValid());
        ASSERT_TRUE(b.pty.isValid());
        b.logger->process().setWorkingDirectory(b.dir.path());
        QStringList args { QStringLiteral("--port"), b.pty.devicePath(), QStringLiteral("--interval"),
            QStringLiteral("0") };
        f.arrange(b, args);
        ASSERT_TRUE(f.act(b, args)) << b.errors().toStdString();
        const int exitCode = b.logger->finish();
        const QString errors = b.errors();
        EXPECT_EQ(exitCode, f.exitCode) << errors.toStdString();
        if (f.says) {
            const QString says = QString::fromUtf8(f.says).replace(QLatin1String("{dir}"), b.dir.path());
            EXPECT_TRUE(errors.contains(says)) << errors.toStdString();
            if (!b.reason.isEmpty()) {
                EXPECT_TRUE(errors.contains(b.reason)) << errors.toStdString();
            }
        } else {
            EXPECT_EQ(errors, QString()) << "--quiet: nothing but errors";
        }
        if (f.check)
            f.check(b);
        qint64 offered = f.offered;
        if (offered < 0) {
            // Every row of the run: those its file holds, and the one that did not fit.
            const QString file = QDir(b.path(QStringLiteral("full"))).entryList(QDir::Files).value(0);
            offered = b.rowsInFile(QStringLiteral("full/") + file, file.endsWith(QLatin1String(".csv"))) + 1;
            EXPECT_GT(offered, 10);
        }
        EXPECT_EQ(b.logger->offeredRows(), offered);
    }
}
