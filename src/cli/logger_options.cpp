/*
 * Builds the option table of brenmoor5082-log and turns a command line into LoggerOptions or a
 * one-line refusal. Help texts are assembled from recordFormatGroups() and the build variants, so
 * they list the formats and variants the program has. parseLoggerOptions parses twice: first to
 * find --config and what the command line sets, then again with the config file's settings
 * inserted after the program name. The merged line is then checked in a fixed order: help and
 * version, variant, summary, format, the list and recover actions, then link, timing, limits,
 * verdict, output and MQTT. The first failure ends it.
 */
#include "cli/logger_options.h"

#include "base/variant_settings.h"
#include "cli/logger_config.h"
#include "cli/logger_mqtt_options.h"
#include "decode/limit_text.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace {

// This text is appended to the help description. Nothing ties it to the LoggerExit constants, so
// it must be kept in step with them by hand.
QString exitCodesText()
{
    return QStringLiteral(
        "Exit codes:\n"
        "  0  logging ended normally (SIGINT, SIGTERM, SIGHUP, --duration, --count, --limit,\n"
        "     or the reader of a pipe stopped reading)\n"
        "  1  runtime error (an output or the journal could not be written, the link was lost\n"
        "     with --exit-on-loss); the rows not written stay in the journal for --recover\n"
        "  2  bad arguments, or an output that cannot take the format\n"
        "  3  the port or the cable cannot be opened\n");
}

// Despite its name this accepts 0, and callers that need 1 or more check zero themselves. Text
// with trailing characters, such as "12abc", fails toLongLong and gives nothing, as does "-3".
std::optional<qint64> positiveWhole(const QString& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

/** Variant option names that bind a frame format; the others would log nothing. */
QStringList loggableVariantNames()
{
    QStringList names;
    // Only variants whose resolved framer is not None are offered. The list feeds both the
    // --variant help and its error messages.
    for (const QString& name : buildVariantOptionNames()) {
        const auto variant = buildVariantForOption(name);
        if (variant && VariantSettings::resolve(*variant).framer != VariantSettings::Framer::None)
            names << name;
    }
    return names;
}

/** The --format names, in the order the logger tells the formats: "csv", "jsonl", ... */
QStringList formatNames(std::optional<bool> streamed = std::nullopt)
{
    QStringList names;
    // Unset @p streamed gives every group's name; true gives only the formats written row by row.
    for (const RecordFormatGroup& g : recordFormatGroups())
        if (!streamed || g.entry->streamed == *streamed)
            names << QLatin1String(g.entry->name);
    return names;
}

/** What sentences call the formats written row by row (@p streamed) or when logging ends. */
QStringList formatNouns(bool streamed)
{
    QStringList nouns;
    for (const RecordFormatGroup& g : recordFormatGroups())
        if (g.entry->streamed == streamed)
            nouns << QLatin1String(g.entry->noun);
    return nouns;
}

/** Every extension the logger writes: ".csv", ".jsonl", ... */
QStringList formatExtensions()
{
    QStringList extensions;
    // A group can contribute several extensions, as ".txt or .xls" shows, so each group appends a
    // whole list.
    for (const RecordFormatGroup& g : recordFormatGroups())
        extensions << g.extensions;
    return extensions;
}

/** ".csv (CSV with date and time), .jsonl (JSON Lines), .txt or .xls (tab-separated text), ..." */
QString formatsTold()
{
    QStringList told;
    // Each group is told as its extensions joined with "or", followed by its description in
    // parentheses.
    for (const RecordFormatGroup& g : recordFormatGroups())
        told << QStringLiteral("%1 (%2)").arg(
            sentenceList(g.extensions, "or"), QLatin1String(g.entry->description));
    return told.join(QStringLiteral(", "));
}

/** The options brenmoor5082-log takes, by long name. */
QList<QCommandLineOption> loggerOptionList()
{
    using O = QCommandLineOption;
    // The short name comes first and the long name last: configArguments matches config lines
    // against names().constLast().
    const auto names = [](const char* shortName, const char* longName) {
        return QStringList { QLatin1String(shortName), QLatin1String(longName) };
    };
    return QList<QCommandLineOption> {
        O(names("h", "help"), QStringLiteral("Show this help and exit.")),
        O(names("V", "version"), QStringLiteral("Show the version and exit.")),
        O(names("p", "port"),
            QStringLiteral(
                "Serial device to read: a path such as /dev/ttyUSB0 or /dev/serial/by-id/…, or COM1 to "
                "COM4 (COMn is /dev/ttyS<n-1> unless BRENMOOR_COMn names another device)."),
            QStringLiteral("PATH")),
        O(QStringLiteral("usb"), QStringLiteral("Read the meter's USB cable instead.")),
        O(QStringLiteral("variant"),
            QStringLiteral("Build variant by its option name (%1); fixes the frame format, speed and count "
                           "profile. Default: IFRK40V.")
                .arg(loggableVariantNames().join(QStringLiteral(", "))),
            QStringLiteral("NAME"), QStringLiteral("IFRK40V")),
        O(names("i", "interval"),
            QStringLiteral("Sampling interval in whole seconds; 0 logs every decoded frame. Default: 1."),
            QStringLiteral("SECONDS"), QStringLiteral("1")),
        O(QStringLiteral("no-repeat"),
            QStringLiteral(
                "Do not log a reading equal to the last logged one (the window's Repeat box unchecked).")),
        O(QStringLiteral("limit"),
            QStringLiteral("Record limit: stop once N rows are logged. Default: unlimited."),
            QStringLiteral("N")),
        O(names("d", "duration"),
            QStringLiteral(
                "Stop after this time: 90 or 90s (seconds), 15m, 2h, 1d, or H:MM:SS such as 1:30:00. "
                "H:MM alone is refused: write 0:03:00 for three minutes."),
            QStringLiteral("TIME")),
        O(names("n", "count"), QStringLiteral("Stop after exactly N logged rows."), QStringLiteral("N")),
        O(QStringLiteral("high"),
            QStringLiteral("High limit, in display units; with --low adds the Pass/Fail verdict column."),
            QStringLiteral("V")),
        O(QStringLiteral("low"),
            QStringLiteral("Low limit, at most --high; with --high adds the Pass/Fail verdict column."),
            QStringLiteral("V")),
        O(names("o", "output"),
            QStringLiteral(
                "Where the rows go; its extension picks the format: %1. \"-\" is standard output (%2 unless "
                "--format says otherwise; the default). %3 are written and flushed row by row, also into a "
                "pipe, a FIFO, a terminal or a device; %4 files are written when logging ends and only "
                "replace a regular file.")
                .arg(formatsTold(), formatNouns(true).constFirst(), sentenceList(formatNouns(true), "and"),
                    sentenceList(formatNouns(false), "and")),
            QStringLiteral("FILE"), QStringLiteral("-")),
        O(QStringLiteral("append"),
            QStringLiteral("Add %1 rows to the end of an existing file instead of starting it afresh (a new "
                           "or empty file gets the header): for a service that is restarted.")
                .arg(sentenceList(formatNouns(true), "or"))),
        O(QStringLiteral("format"),
            QStringLiteral("Format of the output whatever its name: %1.")
                .arg(sentenceList(formatNames(), "or")),
            QStringLiteral("FORMAT")),
        O(QStringLiteral("config"),
            QStringLiteral("Read long options from FILE, one \"name = value\" a line (a switch by its name "
                           "alone, # starts a comment); options on the command line win."),
            QStringLiteral("FILE")),
        O(QStringLiteral("list-ports"),
            QStringLiteral("List the detected serial ports and USB cables, one a line, and exit.")),
        O(QStringLiteral("list-runs"),
            QStringLiteral("List the runs whose rows the journal holds unsaved (runs that were killed, lost "
                           "their output or their power), one a line: number, start, source, variant, "
                           "rows; and exit.")),
        O(QStringLiteral("recover"),
            QStringLiteral("Write the unsaved rows of one run from the journal to FILE (format as for "
                           "--output) and exit: the most recent run, or the one --run names. They count as "
                           "saved afterwards."),
            QStringLiteral("FILE")),
        O(QStringLiteral("run"), QStringLiteral("With --recover: the run's number, as --list-runs shows it."),
            QStringLiteral("ID")),
        O(names("q", "quiet"),
            QStringLiteral("Nothing on standard error but errors: no status line, no notes.")),
        O(QStringLiteral("summary"),
            QStringLiteral("At the end, print the statistics of the logged readings on standard error, one "
                           "unit at a time: count, mean, standard deviation, extremes, integral over time. "
                           "On by default when standard error is a terminal.")),
        O(QStringLiteral("no-summary"), QStringLiteral("Print no statistics at the end.")),
        O(QStringLiteral("summary-file"),
            QStringLiteral("At the end, write the statistics of the logged readings to FILE as JSON."),
            QStringLiteral("FILE")),
        O(QStringLiteral("exit-on-loss"),
            QStringLiteral(
                "Exit with code 1 when the link is lost, instead of waiting for the device to return.")),
    }
    + loggerMqttOptionList();
}

/** Options a --config file may not set: they are actions, or the file itself. */
bool configMaySet(const QString& name)
{
    // Switch-like actions and --config itself are refused in a config file, so a file cannot name
    // another config or turn a logging run into a listing.
    static const QStringList actions { QStringLiteral("help"), QStringLiteral("version"),
        QStringLiteral("config"), QStringLiteral("list-ports"), QStringLiteral("list-runs"),
        QStringLiteral("recover"), QStringLiteral("run") };
    return !actions.contains(name);
}

/**
 * The arguments of a --config file's settings that the command line does
 * not set (--port and --usb count as one), to go before the command line's.
 */
std::optional<QStringList> configArguments(const QString& path, const QCommandLineParser& commandLine,
    const QList<QCommandLineOption>& options, QString* error)
{
    // A file that cannot be read passes its reason up unchanged.
    const LoggerConfig config = readLoggerConfig(path);
    if (!config.error.isEmpty()) {
        *error = config.error;
        return std::nullopt;
    }
    QStringList args;
    for (const LoggerConfigSetting& s : config.settings) {
        // Each refusal is prefixed with the file and line, such as "log.conf:7: ".
        const auto where = QStringLiteral("%1:%2: ").arg(path).arg(s.line);
        // Only the long name matches, so a config line "p = ..." is refused even though -p exists.
        const auto option = std::find_if(options.cbegin(), options.cend(),
            [&s](const QCommandLineOption& o) { return o.names().constLast() == s.name; });
        if (option == options.cend() || !configMaySet(s.name)) {
            *error = where + QStringLiteral("'%1' is not an option a config file can set").arg(s.name);
            return std::nullopt;
        }
        const bool takesValue = !option->valueName().isEmpty();
        // --port and --usb exclude each other, so a config link is dropped when the command line
        // gives either. Config "port = /dev/ttyUSB0" with "--usb" yields only --usb, and the run
        // does not fail with "exclude each other".
        const bool linkGiven
            = commandLine.isSet(QStringLiteral("port")) || commandLine.isSet(QStringLiteral("usb"));
        const bool isLink = s.name == QLatin1String("port") || s.name == QLatin1String("usb");
        // The command line wins by skipping the config line. The name was already checked above,
        // but the value of a skipped line is never checked.
        if (commandLine.isSet(s.name) || (isLink && linkGiven))
            continue;
        if (takesValue) {
            // A value option needs a non-empty value, so "output =" or a bare "output" is refused.
            if (!s.hasValue || s.value.isEmpty()) {
                *error = where + QStringLiteral("%1 needs a value: %1 = ...").arg(s.name);
                return std::nullopt;
            }
            // Name and value go in as separate arguments, so a value with spaces stays one
            // argument.
            args << QStringLiteral("--") + s.name << s.value;
            continue;
        }
        // The empty string is on, so a name alone or "name =" sets the switch. Values compare
        // lowercased, so "YES" works. An off value emits nothing and leaves the switch unset; any
        // other value, such as "quiet = maybe", is refused.
        static const QStringList on { QString(), QStringLiteral("true"), QStringLiteral("yes"),
            QStringLiteral("on"), QStringLiteral("1") };
        static const QStringList off { QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off"),
            QStringLiteral("0") };
        if (on.contains(s.value.toLower()))
            args << QStringLiteral("--") + s.name;
        else if (!off.contains(s.value.toLower())) {
            *error = where + QStringLiteral("%1 is a switch: give it alone, or = yes or = no").arg(s.name);
            return std::nullopt;
        }
    }
    return args;
}

} // namespace

// "-" takes the first group's format. Otherwise the suffix is compared to each entry's extension
// without its dot. For example, "Run.CSV" gives "csv", which matches ".csv". A name without a
// known suffix gives nothing.
std::optional<LoggerFormat> loggerFormatFor(const QString& output)
{
    if (output == QLatin1String("-"))
        return recordFormatGroups().front().entry->format;
    const QString suffix = QFileInfo(output).suffix().toLower();
    for (const RecordFormatEntry& e : recordFormatEntries())
        if (suffix == QLatin1String(e.extension).mid(1))
            return e.format;
    return std::nullopt;
}

// Entries with a null name have no --format spelling and are skipped.
std::optional<LoggerFormat> loggerFormatNamed(const QString& name)
{
    const QString n = name.toLower();
    for (const RecordFormatEntry& e : recordFormatEntries())
        if (e.name && n == QLatin1String(e.name))
            return e.format;
    return std::nullopt;
}

std::optional<qint64> parseLoggerDuration(const QString& text)
{
    // Hours may have any number of digits, while minutes and seconds must be 00 to 59. For
    // example, "1:30:00" gives (3600 + 1800 + 0) × 1000 = 5 400 000 ms.
    static const QRegularExpression clock(QStringLiteral("^(\\d+):([0-5]\\d):([0-5]\\d)$"));
    // A decimal number and a space before the unit are allowed, and only lowercase units match.
    // "1.5h" gives 1.5 × 3 600 000 = 5 400 000 ms, a bare "90" is seconds, and "2H" is refused.
    static const QRegularExpression unit(QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*([smhd]?)$"));
    const QString t = text.trimmed();
    qint64 ms = 0;
    if (const auto m = clock.match(t); m.hasMatch()) {
        ms = (m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60
                 + m.captured(3).toLongLong())
            * 1000;
    } else if (const auto m = unit.match(t); m.hasMatch()) {
        const double n = m.captured(1).toDouble();
        const QString u = m.captured(2);
        const double factor = u == QLatin1String("m") ? 60e3
            : u == QLatin1String("h")                 ? 3600e3
            : u == QLatin1String("d")                 ? 86400e3
                                                      : 1e3;
        // The product is bounded at half of qint64's maximum before conversion, so the cast below
        // stays in range.
        if (n * factor > double(std::numeric_limits<qint64>::max() / 2))
            return std::nullopt;
        // The cast truncates: "0.0001" is 0.1 ms, which becomes 0 and is then refused as not
        // positive.
        ms = qint64(n * factor);
    } else {
        return std::nullopt;
    }
    // Zero is refused in every spelling: "0", "0s" and "0:00:00".
    if (ms <= 0)
        return std::nullopt;
    return ms;
}

LoggerParse parseLoggerOptions(const QStringList& arguments)
{
    const QList<QCommandLineOption> optionList = loggerOptionList();
    // Both parsers get the same description, word-option mode and options, so the second parse
    // accepts exactly what the first did.
    const auto makeParser = [&optionList](QCommandLineParser& parser) {
        parser.setApplicationDescription(
            QStringLiteral(
                "Logs the readings of a Brenmoor 5082 multimeter without a window, from a serial port or "
                "the meter's USB cable, with the same decoding, evaluation and log rules as the window.\n"
                "Every row also goes into the journal, so the rows of a run that was killed or could not "
                "write its output can be restored (--list-runs, --recover).\n"
                "SIGINT, SIGTERM and SIGHUP end a run as --duration does; a pipe whose reader went away "
                "ends it at once.\n\n")
            + exitCodesText());
        // -n5 is -n 5, as in other command-line tools.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
        parser.addOptions(optionList);
    };

    LoggerParse result;
    auto fail = [&result](const QString& reason) {
        result.error = reason;
        return result;
    };
    QCommandLineParser commandLine;
    makeParser(commandLine);
    // The help text is taken before parsing, so a failure in either parse still carries it.
    result.helpText = commandLine.helpText();
    // This first parse is only for finding --config and learning what the command line sets. An
    // unknown option stops here, before the file is read.
    if (!commandLine.parse(arguments))
        return fail(commandLine.errorText());

    // A --config file's settings go before the command line's, which win.
    QStringList merged = arguments;
    if (commandLine.isSet(QStringLiteral("config"))) {
        QString error;
        const auto configArgs
            = configArguments(commandLine.value(QStringLiteral("config")), commandLine, optionList, &error);
        if (!configArgs)
            return fail(error);
        // Element 0 is the program name, so config arguments go after it and before the user's.
        // For example, "prog -i 5" with "output = a.csv" becomes "prog --output a.csv -i 5".
        // configArguments already skipped what the command line sets, so no option appears twice.
        merged = arguments.mid(0, 1) + *configArgs + arguments.mid(1);
    }
    QCommandLineParser parser;
    makeParser(parser);
    // The second parse can still fail on config-supplied arguments.
    if (!parser.parse(merged))
        return fail(parser.errorText());
    const auto isSet = [&parser](const char* name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&parser](const char* name) { return parser.value(QLatin1String(name)); };
    // No positional arguments are taken; the first one is named in the refusal.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    LoggerOptions o;
    // Help and version return before any other check, even with conflicting options.
    if (isSet("help")) {
        o.action = LoggerOptions::Action::Help;
        result.options = o;
        return result;
    }
    if (isSet("version")) {
        o.action = LoggerOptions::Action::Version;
        result.options = o;
        return result;
    }

    // --variant has the default "IFRK40V", so a value is always present. A known variant without a
    // frame format gets its own message.
    o.variantName = value("variant");
    const auto v = buildVariantForOption(o.variantName);
    const QString usable = loggableVariantNames().join(QStringLiteral(", "));
    if (!v)
        return fail(QStringLiteral("unknown variant '%1' (one of %2)").arg(o.variantName, usable));
    if (VariantSettings::resolve(*v).framer == VariantSettings::Framer::None)
        return fail(
            QStringLiteral("the variant %1 reads no frame format, so it would log nothing (use one of %2)")
                .arg(o.variantName, usable));
    o.variant = *v;

    o.quiet = isSet("quiet");
    o.exitOnLoss = isSet("exit-on-loss");
    // The summary is three-state: neither switch leaves it unset, so the terminal check decides
    // later.
    if (isSet("summary") && isSet("no-summary"))
        return fail(QStringLiteral("--summary and --no-summary exclude each other"));
    if (isSet("summary") || isSet("no-summary"))
        o.summary = isSet("summary");
    // The option can be set with an empty value, as in --summary-file "", which is refused here.
    if (isSet("summary-file")) {
        o.summaryFile = value("summary-file");
        if (o.summaryFile.isEmpty())
            return fail(QStringLiteral("--summary-file needs a file"));
    }

    // --format is validated before the actions, so a bad name fails even with --list-ports.
    std::optional<LoggerFormat> namedFormat;
    if (isSet("format")) {
        namedFormat = loggerFormatNamed(value("format"));
        if (!namedFormat)
            return fail(QStringLiteral("--format needs %1, not '%2'")
                            .arg(sentenceList(formatNames(), "or"), value("format")));
    }
    // The format of @p path: --format, else its extension; "-" takes only the streamed formats.
    const auto formatOf = [&](const QString& path, const QString& option) -> std::optional<QString> {
        // --format overrides the extension for both --recover and --output. As a side effect this
        // sets o.format. Standard output refuses end-of-run formats, so "--format" naming a table
        // format together with "-" fails.
        const auto format = namedFormat ? namedFormat : loggerFormatFor(path);
        if (!format)
            return QStringLiteral("cannot tell the format of '%1': use %2 or -, or give --format")
                .arg(path, formatExtensions().join(QStringLiteral(", ")));
        if (path == QLatin1String("-") && isEndOfRunFormat(*format))
            return QStringLiteral("%1 - (standard output) takes only %2: %3 tables are written when logging "
                                  "ends, into a file")
                .arg(option, sentenceList(formatNames(true), "or"), sentenceList(formatNouns(false), "and"));
        o.format = *format;
        return std::nullopt;
    };

    // This is checked before the list actions, so "--list-runs --run 3" is refused rather than
    // ignored.
    if (isSet("run") && !isSet("recover"))
        return fail(QStringLiteral("--run goes with --recover FILE"));
    // When several actions are given, --list-ports beats --list-runs, which beats --recover.
    if (isSet("list-ports")) {
        o.action = LoggerOptions::Action::ListPorts;
        result.options = o;
        return result;
    }
    if (isSet("list-runs")) {
        o.action = LoggerOptions::Action::ListRuns;
        result.options = o;
        return result;
    }
    if (isSet("recover")) {
        o.action = LoggerOptions::Action::Recover;
        o.recoverFile = value("recover");
        if (o.recoverFile.isEmpty())
            return fail(QStringLiteral("--recover needs a file"));
        // formatOf also applies here, so "--recover -" is allowed only for a format written row by
        // row.
        if (const auto error = formatOf(o.recoverFile, QStringLiteral("--recover")))
            return fail(*error);
        if (isSet("run")) {
            const auto run = positiveWhole(value("run"));
            // 0 is refused although positiveWhole accepts it, because run 0 in LoggerOptions means
            // the most recent run.
            if (!run || *run == 0)
                return fail(QStringLiteral("--run needs a run's number, as --list-runs shows it"));
            o.run = *run;
        }
        result.options = o;
        return result;
    }

    // The link is required only for logging; the other actions have already returned.
    if (isSet("port") && isSet("usb"))
        return fail(QStringLiteral("--port and --usb exclude each other"));
    if (!isSet("port") && !isSet("usb"))
        return fail(QStringLiteral("give the meter's link: --port PATH, --port COMn or --usb"));
    o.usb = isSet("usb");
    o.port = value("port");
    // With --usb the port stays empty. An explicit --port "" is refused.
    if (!o.usb && o.port.isEmpty())
        return fail(QStringLiteral("--port needs a device path or COM1 to COM4"));

    // The default "1" means a value is always present. 0 is allowed, and the upper bound is
    // qint32's maximum because the result is stored in an int.
    const auto seconds = positiveWhole(value("interval"));
    if (!seconds || *seconds > std::numeric_limits<qint32>::max())
        return fail(QStringLiteral("--interval needs a whole number of seconds, 0 or more"));
    o.intervalSeconds = int(*seconds);
    o.noRepeat = isSet("no-repeat");

    if (isSet("limit")) {
        const auto n = positiveWhole(value("limit"));
        // --limit ranges from 1 to qint32's maximum, while --count is bounded only by
        // positiveWhole's qint64.
        if (!n || *n == 0 || *n > std::numeric_limits<qint32>::max())
            return fail(QStringLiteral("--limit needs a whole number from 1 to %1")
                            .arg(std::numeric_limits<qint32>::max()));
        o.limit = *n;
    }
    if (isSet("count")) {
        const auto n = positiveWhole(value("count"));
        if (!n || *n == 0)
            return fail(QStringLiteral("--count needs a whole number of rows, 1 or more"));
        o.count = *n;
    }
    if (isSet("duration")) {
        // parseLoggerDuration would refuse "3:00" anyway; catching it here gives the clearer
        // message that suggests "3:00:00".
        static const QRegularExpression hoursAndMinutes(QStringLiteral("^\\s*\\d+:\\d+\\s*$"));
        if (hoursAndMinutes.match(value("duration")).hasMatch())
            return fail(
                QStringLiteral("--duration %1 could mean minutes or seconds: write H:MM:SS (%1:00), or "
                               "a number with s, m, h or d")
                    .arg(value("duration").trimmed()));
        const auto ms = parseLoggerDuration(value("duration"));
        if (!ms)
            return fail(QStringLiteral("--duration needs a time such as 90s, 15m, 2h or 1:30:00"));
        o.durationMs = *ms;
    }

    // --high and --low must come both or neither.
    if (isSet("high") != isSet("low"))
        return fail(QStringLiteral("--high and --low go together"));
    if (isSet("high")) {
        for (const char* name : { "high", "low" }) {
            // Both are checked before comparing, so each toNumber dereference below has a value.
            if (!LimitText::toNumber(value(name)))
                return fail(
                    QStringLiteral("--%1 needs a number, not '%2'").arg(QLatin1String(name), value(name)));
        }
        // Equal limits are accepted; "--high 1 --low 2" is refused.
        if (*LimitText::toNumber(value("high")) < *LimitText::toNumber(value("low")))
            return fail(QStringLiteral("--high %1 is below --low %2: every reading would fail")
                            .arg(value("high"), value("low")));
        // The limits are kept as typed strings, and setting high makes verdict() true.
        o.high = value("high");
        o.low = value("low");
    }

    // The default is "-", so an empty output only comes from an explicit empty value.
    o.output = value("output");
    if (o.output.isEmpty())
        return fail(QStringLiteral("--output needs a file, or - for standard output"));
    if (const auto error = formatOf(o.output, QStringLiteral("--output")))
        return fail(*error);
    o.append = isSet("append");
    // This uses o.format as just set by formatOf, so --format decides the question as well as the
    // extension does.
    if (o.append && isEndOfRunFormat(o.format))
        return fail(QStringLiteral("--append goes with %1: %2 tables are written whole")
                        .arg(sentenceList(formatNames(true), "or"), sentenceList(formatNouns(false), "and")));
    // MQTT is checked last and receives the already validated port and usb flag for its default
    // meter name.
    if (const auto error = parseLoggerMqttOptions(parser, o.port, o.usb, &o.publish))
        return fail(*error);

    result.options = o;
    return result;
}
