/*
 * Runs the built logger binary as a child process with its own XDG_DATA_HOME, and waits on it by
 * polling its state and its collected standard error while the Qt event loop runs. start() waits
 * for a "logging " message, or with -q or --quiet for the port to appear among the child's open
 * descriptors. finish() and run() turn the end into an exit code. offeredRows() launches a second
 * instance on the same data home to sum what --list-runs reports.
 */
#include "support/logger_process.h"

#include "support/test_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <signal.h>

namespace testsupport {

LoggerProcess::LoggerProcess(const QString& dataHome)
    : dataHome_(dataHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    // Keeps a value of BRENMOOR_COM1 set in the test's own environment from reaching the logger.
    env.remove(QStringLiteral("BRENMOOR_COM1"));
    process_.setProcessEnvironment(env);
}

LoggerProcess::~LoggerProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QString LoggerProcess::program()
{
    return binDir() + QStringLiteral("/brenmoor5082-log");
}

QString LoggerProcess::errors()
{
    // Standard error is read and consumed here, so it accumulates in errors_; when the channel is
    // forwarded there is nothing to read.
    if (process_.processChannelMode() != QProcess::ForwardedErrorChannel)
        errors_ += QString::fromLocal8Bit(process_.readAllStandardError());
    return errors_;
}

bool LoggerProcess::start(const QStringList& args)
{
    process_.start(program(), args);
    if (!process_.waitForStarted(5000))
        return false;
    if (!args.contains(QLatin1String("-q")) && !args.contains(QLatin1String("--quiet")))
        return waitForMessage(QStringLiteral("logging ")) && process_.state() == QProcess::Running;
    // Quiet: logging begins once the port is open and set up; readings sent
    // while it is being set up may be flushed with its queue.
    const QString port = args.value(args.indexOf(QLatin1String("--port")) + 1);
    const QString fds = QStringLiteral("/proc/%1/fd").arg(process_.processId());
    const bool open = QTest::qWaitFor(
        [&] {
            if (process_.state() != QProcess::Running)
                return true;
            // Each entry under /proc/<pid>/fd is a symlink to an open file; the wait ends when one
            // points at the port. A process that has ended also ends the wait, and the check below
            // then returns false.
            for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
                if (fd.symLinkTarget() == port)
                    return true;
            return false;
        },
        10000);
    // A further 300 ms for the port to be set up after it is opened.
    QTest::qWait(300);
    return open && process_.state() == QProcess::Running;
}

bool LoggerProcess::waitForMessage(const QString& text, int ms)
{
    // Stops waiting early when the process ends, then checks the text once more, so an exit
    // without the message gives false.
    return QTest::qWaitFor(
               [&] { return errors().contains(text) || process_.state() == QProcess::NotRunning; }, ms)
        && errors().contains(text);
}

void LoggerProcess::signal(int number)
{
    ::kill(pid_t(process_.processId()), number);
}

int LoggerProcess::finish(int ms)
{
    const bool ended = QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, ms);
    // Collects the remaining standard error before returning, so errors() still has it after the
    // end.
    errors();
    if (!ended || process_.exitStatus() != QProcess::NormalExit)
        return -1;
    return process_.exitCode();
}

int LoggerProcess::run(const QStringList& args, int ms)
{
    process_.start(program(), args);
    return finish(ms);
}

qint64 LoggerProcess::offeredRows()
{
    // A second instance on the same data home reads the same journal.
    LoggerProcess list(dataHome_);
    if (list.run({ QStringLiteral("--list-runs") }) != 0)
        return -1;
    qint64 rows = 0;
    const QString out = QString::fromLocal8Bit(list.process().readAllStandardOutput());
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows += line.section(QLatin1Char('\t'), 4, 4).toLongLong();
    return rows;
}

} // namespace testsupport
