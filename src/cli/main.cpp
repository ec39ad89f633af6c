// brenmoor5082-log: logs a meter's readings without a window.
#include "base/application_names.h"
#include "cli/logger_options.h"
#include "cli/logger_run.h"
#include "cli/port_list.h"
#include "cli/recover.h"
#include "cli/stop_signals.h"
#include "link/com_port_device_map.h"
#include "link/hid/linux_hid_platform.h"
#include "link/serial_port_listing.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

/**
 * Standard input, output and error that were closed when the program
 * started are held by /dev/null, so that no file the program opens (the
 * port, the journal) takes their numbers and gets rows or messages meant for
 * them. Output is held read-only: a write to it still fails, as it must.
 */
void holdClosedStandardStreams()
{
    for (int fd : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO }) {
        if (::fcntl(fd, F_GETFD) >= 0)
            continue;
        const int held = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    holdClosedStandardStreams();
    // A write into a pipe whose reader left fails with EPIPE, and one past the
    // file size limit with EFBIG, so the run can say so and keep its rows.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    // The window's application name, so both find the same journal folder.
    QCoreApplication::setApplicationName(appnames::applicationName());
    QCoreApplication::setApplicationVersion(QStringLiteral(BRENMOOR_VERSION));

    const LoggerParse parse = parseLoggerOptions(QCoreApplication::arguments());
    if (!parse.options) {
        std::fprintf(
            stderr, "brenmoor5082-log: %s\nTry 'brenmoor5082-log --help'.\n", qPrintable(parse.error));
        return LoggerExit::BadArguments;
    }
    const LoggerOptions& o = *parse.options;
    switch (o.action) {
    case LoggerOptions::Action::Help:
        std::fputs(qPrintable(parse.helpText), stdout);
        return std::fflush(stdout) == 0 ? LoggerExit::Ok : LoggerExit::RuntimeError;
    case LoggerOptions::Action::Version:
        std::printf("brenmoor5082-log %s\n", BRENMOOR_VERSION);
        return std::fflush(stdout) == 0 ? LoggerExit::Ok : LoggerExit::RuntimeError;
    case LoggerOptions::Action::ListPorts: {
        LinuxHidPlatform hid;
        for (const QString& line : portListLines(ComPortDeviceMap(), SerialPortListing(), &hid))
            std::printf("%s\n", qPrintable(line));
        return std::fflush(stdout) == 0 ? LoggerExit::Ok : LoggerExit::RuntimeError;
    }
    case LoggerOptions::Action::ListRuns:
        return listUnsavedRuns(stdout, stderr);
    case LoggerOptions::Action::Recover:
        return recoverFromJournal(o, stderr);
    default:
        break;
    }

    LoggerRun run(o, stderr);
    int exitCode = LoggerExit::Ok;
    QObject::connect(&run, &LoggerRun::finished, &app, [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    // A signal before logging starts (while a FIFO waits for its reader) ends
    // the program as usual: nothing is logged yet.
    if (const auto failed = run.start())
        return *failed;
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &run, &LoggerRun::stop);
    app.exec();
    return exitCode;
}
