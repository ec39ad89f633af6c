#pragma once

#include "base/build_variant.h"
#include "publish/publish_settings.h"
#include "records/record_formats.h"

#include <QString>
#include <QStringList>

#include <optional>

/** Exit codes of brenmoor5082-log. */
namespace LoggerExit {
constexpr int Ok = 0; ///< finished: SIGINT, SIGTERM, SIGHUP, --duration, --count, --limit, a reader that left
constexpr int RuntimeError = 1; ///< an output or the journal could not be written, the link was lost with
                                ///< --exit-on-loss, …
constexpr int BadArguments = 2; ///< the command line (or its --config file) was not understood, or asks for
                                ///< what cannot be done
constexpr int CannotOpen = 3; ///< the port or the cable cannot be opened
} // namespace LoggerExit

/** Output file formats, chosen by the file name's extension or by --format (see recordFormatEntries()). */
using LoggerFormat = RecordFormat;

/** Whether @p format is written once, when logging ends (text, Paradox), rather than row by row. */
inline bool isEndOfRunFormat(LoggerFormat format)
{
    return !recordFormatEntry(format).streamed;
}

/** What the command line asked for. */
struct LoggerOptions {
    enum class Action { Log, ListPorts, ListRuns, Recover, Help, Version };
    Action action = Action::Log;

    QString port; ///< --port: a device path or COM1..COM4; empty with --usb
    bool usb = false; ///< --usb
    QString variantName = QStringLiteral("IFRK40V"); ///< --variant
    BuildVariant variant = BuildVariant::shipped();

    int intervalSeconds = 1; ///< --interval; 0 logs every decoded frame
    bool noRepeat = false; ///< --no-repeat
    qint64 limit = 0; ///< --limit; 0 is unlimited
    qint64 durationMs = 0; ///< --duration; 0 runs until stopped
    qint64 count = 0; ///< --count; 0 runs until stopped

    std::optional<QString> high; ///< --high, as typed
    std::optional<QString> low; ///< --low, as typed
    bool verdict() const { return high.has_value(); }

    QString output = QStringLiteral("-"); ///< --output; "-" is standard output
    LoggerFormat format = LoggerFormat::Csv; ///< by --format, else by the extension of --output or --recover
    bool append = false; ///< --append: CSV and JSON Lines go on at the end of an existing file
    QString recoverFile; ///< --recover FILE: where the recovered rows go
    qint64 run = 0; ///< --run: the journal's number of the run to recover; 0 for the most recent

    std::optional<PublishSettings> publish; ///< --mqtt and the options that go with it

    bool quiet = false; ///< --quiet
    bool exitOnLoss = false; ///< --exit-on-loss
    /** --summary or --no-summary; unset prints the statistics when standard error is a terminal. */
    std::optional<bool> summary;
    QString summaryFile; ///< --summary-file: where the statistics go as JSON; empty for nowhere
};

/** The outcome of parsing: options, or the one-line reason they were refused. */
struct LoggerParse {
    std::optional<LoggerOptions> options;
    QString error;
    QString helpText; ///< the full --help text, for Help and for errors
};

/** Parses @p arguments (the program name first, as QCoreApplication::arguments() gives). */
LoggerParse parseLoggerOptions(const QStringList& arguments);

/**
 * Format for an output name: by its extension in any case ("-", standard
 * output, gets the first format written row by row), or nothing for an
 * extension the logger does not write.
 */
std::optional<LoggerFormat> loggerFormatFor(const QString& output);
/** Format for a --format name of the list (any case); nothing for another name. */
std::optional<LoggerFormat> loggerFormatNamed(const QString& name);

/**
 * A duration such as "90", "90s", "15m", "2h", "1d" or "1:30:00"; nothing when
 * it does not read as one, or is not positive. "H:MM" is refused: "0:03"
 * reads as three minutes to some and three seconds to others.
 */
std::optional<qint64> parseLoggerDuration(const QString& text);
