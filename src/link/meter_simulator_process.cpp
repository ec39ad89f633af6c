/*
 * Runs the simulator as a child process and takes the pseudo-terminal path from the first line it
 * prints. start() first stops any earlier child, then waits for the process to start and for that
 * line, both against one shared deadline; on failure it leaves a reason in error_ and stops the
 * child. stop() raises stopping_ while it ends the child, so the finished handler, which always
 * clears devicePath_, emits endedByItself only for exits that nobody asked for.
 */
#include "link/meter_simulator_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

QString MeterSimulatorProcess::installedProgram()
{
    const QDir dir(QCoreApplication::applicationDirPath());
    // The first name found as an executable regular file wins; if neither is found the result is
    // empty, and start() then refuses to run.
    for (const char* name : { "brenmoor5082-metersim", "metersim" }) {
        const QFileInfo candidate(dir.filePath(QLatin1String(name)));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

MeterSimulatorProcess::MeterSimulatorProcess(QObject* parent)
    : QObject(parent)
    , program_(installedProgram())
{
    // Keeping stderr apart keeps it out of the readLine() path, and lets start() quote it when no
    // device path arrives.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // The simulator goes with the program, however the program ends.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(&process_, &QProcess::finished, this, [this] {
        devicePath_.clear();
        if (!stopping_)
            emit endedByItself();
    });
}

MeterSimulatorProcess::~MeterSimulatorProcess()
{
    stop();
}

bool MeterSimulatorProcess::start(int timeoutMs)
{
    stop();
    error_.clear();
    if (program_.isEmpty()) {
        error_ = QStringLiteral("The meter simulator (metersim) is not installed beside %1.")
                     .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
        return false;
    }
    // One deadline covers both waits: with 3000 ms, a start that takes 40 ms leaves 2960 ms for
    // the path line.
    const QDeadlineTimer deadline(timeoutMs);
    stopping_ = false;
    process_.start(program_, {});
    if (!process_.waitForStarted(int(deadline.remainingTime()))) {
        error_ = QStringLiteral("The meter simulator %1 cannot be started: %2.")
                     .arg(QDir::toNativeSeparators(program_), process_.errorString());
        stop();
        return false;
    }
    // Its first line is the pseudo-terminal's path; it comes within milliseconds.
    while (!process_.canReadLine() && process_.state() == QProcess::Running && !deadline.hasExpired())
        process_.waitForReadyRead(int(deadline.remainingTime()));
    const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
    // An empty line, which is what a timeout or an early exit yields, counts as no device, just as
    // any text not starting with '/' does.
    if (!line.startsWith(QLatin1Char('/'))) {
        const QString said = QString::fromLocal8Bit(process_.readAllStandardError()).trimmed();
        error_ = QStringLiteral("The meter simulator %1 gave no device%2.")
                     .arg(QDir::toNativeSeparators(program_),
                         said.isEmpty() ? QString() : QStringLiteral(": ") + said);
        stop();
        return false;
    }
    devicePath_ = line;
    return true;
}

void MeterSimulatorProcess::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // finished is emitted inside waitForFinished(), so the handler sees stopping_ set and stays
    // silent.
    stopping_ = true;
    process_.terminate();
    // terminate() sends SIGTERM; if the child has not ended after 2 s, kill() sends SIGKILL and
    // waits up to 2 s more.
    if (!process_.waitForFinished(2000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
    stopping_ = false;
    devicePath_.clear();
}
