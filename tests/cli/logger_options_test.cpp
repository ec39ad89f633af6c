/*
 * Tests the logger's command-line parsing through parseLoggerOptions, loggerFormatFor and
 * parseLoggerDuration. Each test passes an argument list and inspects the returned LoggerParse. On
 * success its options are set; on refusal options is empty and error holds a one-line reason. Most
 * tests are tables of cases checked in a loop, with the arguments streamed into each failure
 * message so the failing row can be identified. The config-file test writes files into a temporary
 * directory and checks that the command line overrides them and that file errors name the file and
 * line.
 */
#include "cli/logger_options.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

LoggerParse parse(QStringList args)
{
    // parseLoggerOptions is given an argv-style list, so a program name goes first and the options
    // follow it.
    args.prepend(QStringLiteral("brenmoor5082-log"));
    return parseLoggerOptions(args);
}

} // namespace

TEST(LoggerOptions, RefusesBadArgumentsWithOneLineReason)
{
    // Each row pairs arguments that must be refused with a phrase the reason must contain. This
    // checks the reason's gist, not its exact wording.
    const struct {
        QStringList args;
        const char* reasonContains;
    } cases[] = {
        { {}, "--port PATH, --port COMn or --usb" },
        { { "--port", "/dev/ttyUSB0", "--usb" }, "exclude each other" },
        { { "--port", "/dev/ttyUSB0", "--interval", "1.5" }, "--interval" },
        { { "--port", "/dev/ttyUSB0", "--interval", "-1" }, "--interval" },
        { { "--port", "/dev/ttyUSB0", "--limit", "0" }, "--limit" },
        { { "--port", "/dev/ttyUSB0", "--count", "x" }, "--count" },
        { { "--port", "/dev/ttyUSB0", "--duration", "soon" }, "--duration" },
        { { "--port", "/dev/ttyUSB0", "--duration", "0s" }, "--duration" },
        { { "--port", "/dev/ttyUSB0", "--high", "4" }, "go together" },
        { { "--port", "/dev/ttyUSB0", "--high", "4", "--low", "1-2" }, "--low needs a number" },
        { { "--port", "/dev/ttyUSB0", "--output", "log.xlsx" }, "format" },
        { { "--port", "/dev/ttyUSB0", "--variant", "RK99" }, "unknown variant" },
        { { "--port", "/dev/ttyUSB0", "--bogus" }, "bogus" },
        { { "--port", "/dev/ttyUSB0", "extra" }, "unexpected argument" },
        { { "--recover", "-", "--format", "db" }, "takes only csv or jsonl" },
        { { "--recover", "back.csv", "--run", "0" }, "--run needs a run's number" },
        { { "--port", "/dev/ttyUSB0", "--run", "3" }, "--run goes with --recover" },
        // Limits the wrong way round would fail every reading.
        { { "--port", "/dev/ttyUSB0", "--high", "1", "--low", "2" }, "below --low" },
        // Six variants bind no frame format and would log nothing.
        { { "--port", "/dev/ttyUSB0", "--variant", "RK47T" }, "reads no frame format" },
        { { "--port", "/dev/ttyUSB0", "--variant", "if33w" }, "reads no frame format" },
        // "0:03" reads as three minutes to some and three seconds to others.
        { { "--port", "/dev/ttyUSB0", "--duration", "0:03" }, "could mean minutes or seconds" },
        { { "--port", "/dev/ttyUSB0", "--format", "xml" }, "--format needs csv, jsonl, txt or db" },
        { { "--port", "/dev/ttyUSB0", "--format", "txt" }, "takes only csv or jsonl" },
        { { "--port", "/dev/ttyUSB0", "--output", "run" }, "or give --format" },
        { { "--port", "/dev/ttyUSB0", "--append", "-o", "run.db" }, "--append goes with csv or jsonl" },
    };
    // Three rules hold for every refusal: no options, a reason containing the phrase, and no
    // newline in the reason.
    for (const auto& c : cases) {
        const LoggerParse p = parse(c.args);
        EXPECT_FALSE(p.options) << c.args.join(' ').toStdString();
        EXPECT_TRUE(p.error.contains(QLatin1String(c.reasonContains))) << p.error.toStdString();
        EXPECT_FALSE(p.error.contains(QLatin1Char('\n'))) << "one line: " << p.error.toStdString();
    }
}

TEST(LoggerOptions, ReadsALoggingRun)
{
    // This single command line sets every logging option at once, so a value landing in the wrong
    // field shows up.
    const LoggerParse p = parse({ "--port", "COM2", "--interval", "0", "--no-repeat", "--limit", "500",
        "--count", "20", "--duration", "1:30:00", "--high", "4,5", "--low", "-1", "--output", "run.JSONL",
        "--quiet", "--variant", "ifrk33h" });
    ASSERT_TRUE(p.options) << p.error.toStdString();
    const LoggerOptions& o = *p.options;
    EXPECT_EQ(o.action, LoggerOptions::Action::Log);
    EXPECT_EQ(o.port, QStringLiteral("COM2"));
    EXPECT_FALSE(o.usb);
    EXPECT_EQ(o.intervalSeconds, 0);
    EXPECT_TRUE(o.noRepeat);
    EXPECT_EQ(o.limit, 500);
    EXPECT_EQ(o.count, 20);
    // The duration "1:30:00" reads as hours, minutes and seconds: 1.5 h × 3 600 000 ms = 5 400
    // 000.
    EXPECT_EQ(o.durationMs, 5400000);
    EXPECT_EQ(o.high, QStringLiteral("4,5"));
    EXPECT_EQ(o.low, QStringLiteral("-1"));
    // The extension is upper case here, so format detection must ignore case.
    EXPECT_EQ(o.format, LoggerFormat::JsonLines);
    EXPECT_TRUE(o.quiet);
    // Only the named variant is set, and the default variant is then off.
    EXPECT_TRUE(o.variant.IFRK33H);
    EXPECT_FALSE(o.variant.IFRK40V);
}

TEST(LoggerOptions, DefaultsAreTheShippedWindowsRules)
{
    // --usb is the least a run needs, so everything else here shows a default: the IFRK40V
    // variant, a 1 s interval, no limit, output "-" as CSV.
    const LoggerParse p = parse({ "--usb" });
    ASSERT_TRUE(p.options) << p.error.toStdString();
    EXPECT_TRUE(p.options->usb);
    EXPECT_TRUE(p.options->variant.IFRK40V);
    EXPECT_EQ(p.options->intervalSeconds, 1);
    EXPECT_FALSE(p.options->noRepeat);
    EXPECT_EQ(p.options->limit, 0);
    EXPECT_EQ(p.options->output, QStringLiteral("-"));
    EXPECT_EQ(p.options->format, LoggerFormat::Csv);
    // Without --high and --low, verdict() is false.
    EXPECT_FALSE(p.options->verdict());
}

// A missing format means the name is refused. .json is not taken for JSON Lines, and a name
// without an extension needs --format.
TEST(LoggerOptions, FormatFollowsTheExtension)
{
    const struct {
        const char* name;
        std::optional<LoggerFormat> format;
    } cases[] = {
        { "-", LoggerFormat::Csv },
        { "a.csv", LoggerFormat::Csv },
        { "a.jsonl", LoggerFormat::JsonLines },
        { "a.txt", LoggerFormat::Text },
        { "a.xls", LoggerFormat::Text },
        { "a.db", LoggerFormat::Paradox },
        { "a.DB", LoggerFormat::Paradox },
        { "a.json", std::nullopt },
        { "a", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(loggerFormatFor(QLatin1String(c.name)), c.format) << c.name;
}

// A bare number counts seconds. The suffixes s, m, h and d scale it, and a fraction is allowed:
// 1.5m is 1.5 × 60 000 = 90 000. Three colon fields read as h:mm:ss. Zero, negative values,
// unknown suffixes and two-field forms are refused; "1:75" fails either way.
TEST(LoggerOptions, DurationsInCommonForms)
{
    const struct {
        const char* text;
        std::optional<qint64> ms;
    } cases[] = {
        { "90", 90000 },
        { "90s", 90000 },
        { "1.5m", 90000 },
        { "2h", 7200000 },
        { "1d", 86400000 },
        { "1:30:00", 5400000 },
        { "1:30", std::nullopt },
        { "0:00:05", 5000 },
        { "0", std::nullopt },
        { "-5", std::nullopt },
        { "5x", std::nullopt },
        { "1:75", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseLoggerDuration(QLatin1String(c.text)), c.ms) << c.text;
}

// Short options may carry their value attached, as in "-n5". --format wins over the output name's
// extension: "run.txt" with --format csv writes CSV. Where -i is not given, the interval stays at
// its default of 1.
TEST(LoggerOptions, ShortOptionsTakeAttachedValuesAndFormatOverridesTheName)
{
    const struct {
        QStringList args;
        qint64 count;
        int interval;
        const char* output;
        LoggerFormat format;
    } cases[] = {
        { { "-p/dev/ttyUSB0", "-n5", "-i0" }, 5, 0, "-", LoggerFormat::Csv },
        { { "-p", "/dev/ttyUSB0", "-n", "5", "-orun.csv" }, 5, 1, "run.csv", LoggerFormat::Csv },
        { { "--usb", "--format", "jsonl" }, 0, 1, "-", LoggerFormat::JsonLines },
        { { "--usb", "--format", "JSONL", "-o", "-" }, 0, 1, "-", LoggerFormat::JsonLines },
        { { "--usb", "--format", "csv", "-o", "run.txt" }, 0, 1, "run.txt", LoggerFormat::Csv },
        { { "--usb", "--format", "db", "-o", "results" }, 0, 1, "results", LoggerFormat::Paradox },
        { { "--usb", "--format", "txt", "-o", "results" }, 0, 1, "results", LoggerFormat::Text },
    };
    for (const auto& c : cases) {
        const LoggerParse p = parse(c.args);
        ASSERT_TRUE(p.options) << c.args.join(' ').toStdString() << ": " << p.error.toStdString();
        EXPECT_EQ(p.options->count, c.count) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.options->intervalSeconds, c.interval) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.options->output, QLatin1String(c.output)) << c.args.join(' ').toStdString();
        EXPECT_EQ(p.options->format, c.format) << c.args.join(' ').toStdString();
    }
}

TEST(LoggerOptions, RecoverTakesARunAndListRunsIsAnAction)
{
    // --run picks a run by number; without it, run stays 0, which stands for the most recent run.
    const LoggerParse recover = parse({ "--recover", "back.jsonl", "--run", "12" });
    ASSERT_TRUE(recover.options) << recover.error.toStdString();
    EXPECT_EQ(recover.options->action, LoggerOptions::Action::Recover);
    EXPECT_EQ(recover.options->run, 12);
    EXPECT_EQ(recover.options->format, LoggerFormat::JsonLines);
    const LoggerParse latest = parse({ "--recover", "-" });
    ASSERT_TRUE(latest.options) << latest.error.toStdString();
    EXPECT_EQ(latest.options->run, 0) << "the most recent run";
    // Recovering to "-" falls back to CSV, the same default as for logging.
    EXPECT_EQ(latest.options->format, LoggerFormat::Csv);
    const LoggerParse list = parse({ "--list-runs" });
    ASSERT_TRUE(list.options) << list.error.toStdString();
    // --list-runs needs no port, because it is an action of its own.
    EXPECT_EQ(list.options->action, LoggerOptions::Action::ListRuns);
}

// A service reads its options from /etc/brenmoor5082/NAME.conf; the command line wins.
TEST(LoggerOptions, ConfigFileGivesLongOptionsTheCommandLineOverrides)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bench1.conf"));
    // The file is truncated and rewritten on each call, so each refused case below starts from an
    // empty file.
    const auto config = [&path](const char* text) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };

    // This file uses the accepted forms: "# " comments, blank lines, spaces around "=" or none, a
    // bare name for a switch, "no" to turn a switch off, and double quotes around a value
    // containing a space.
    config("# bench 1\n"
           "port = /dev/serial/by-id/usb-FTDI-if00\n"
           "interval=0\n"
           "\n"
           "quiet\n"
           "no-repeat = no\n"
           "output = \"/var/lib/brenmoor5082-log/bench 1.csv\"\n"
           "high = 5.05\n"
           "low = 4.95\n");
    // --interval given on the command line overrides the file's interval=0.
    LoggerParse p = parse({ "--config", path, "--interval", "5" });
    ASSERT_TRUE(p.options) << p.error.toStdString();
    EXPECT_EQ(p.options->port, QStringLiteral("/dev/serial/by-id/usb-FTDI-if00"));
    EXPECT_EQ(p.options->intervalSeconds, 5) << "the command line wins";
    EXPECT_TRUE(p.options->quiet);
    EXPECT_FALSE(p.options->noRepeat);
    EXPECT_EQ(p.options->output, QStringLiteral("/var/lib/brenmoor5082-log/bench 1.csv"));
    EXPECT_EQ(p.options->high, QStringLiteral("5.05"));
    // --port and --usb refuse each other on one command line. --usb here must replace the port
    // from the file rather than clash with it.
    p = parse({ "--config", path, "--usb" });
    ASSERT_TRUE(p.options) << "--usb on the command line replaces the file's port: " << p.error.toStdString();
    EXPECT_TRUE(p.options->usb);

    // Each refusal names the file, then ":line:" and the reason, so a bad line can be found.
    // --recover is not accepted from a file.
    const struct {
        const char* text;
        const char* says;
    } refused[] = {
        { "port = COM1\nbogus = 1\n", ":2: 'bogus' is not an option" },
        { "recover = back.csv\n", ":1: 'recover' is not an option" },
        { "port = COM1\ninterval\n", ":2: interval needs a value" },
        { "port = COM1\nquiet = maybe\n", ":2: quiet is a switch" },
        { "= 5\n", ":1: a setting needs a name" },
    };
    for (const auto& c : refused) {
        config(c.text);
        p = parse({ "--config", path });
        EXPECT_FALSE(p.options) << c.text;
        EXPECT_TRUE(p.error.contains(path + QLatin1String(c.says))) << p.error.toStdString();
    }
    // A file that cannot be opened is refused with "cannot read" followed by its path.
    p = parse({ "--config", dir.filePath(QStringLiteral("missing.conf")) });
    EXPECT_FALSE(p.options);
    EXPECT_TRUE(
        p.error.startsWith(QStringLiteral("cannot read ") + dir.filePath(QStringLiteral("missing.conf"))))
        << p.error.toStdString();
}
