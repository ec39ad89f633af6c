// The list of record formats: the README's table is the list, the list is
// consistent, and what the window's Save dialog and the logger's help tell
// from it is what they told before the list existed.
#include "cli/logger_options.h"
#include "records/record_files.h"
#include "records/record_formats.h"
#include "support/test_paths.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

/** The README's table as the list gives it. */
QString readmeTable()
{
    // The header and separator lines are fixed; the rows below follow recordFormatEntries in
    // order.
    QStringList lines { QStringLiteral("| Extension | `--format` | Written as | Window's Save dialog | "
                                       "The logger writes it |"),
        QStringLiteral("|---|---|---|---|---|") };
    for (const RecordFormatEntry& e : recordFormatEntries()) {
        // The entry looked up by format carries the --format name, shared by every extension of
        // that format.
        const RecordFormatEntry& named = recordFormatEntry(e.format);
        lines << QStringLiteral("| `%1` | `%2` | %3 | %4 | %5 |")
                     .arg(QLatin1String(e.extension), QLatin1String(named.name), QLatin1String(e.description),
                         e.dialogFilter && e.save
                             ? QStringLiteral("\"%1\"").arg(QLatin1String(e.dialogFilter))
                             : QStringLiteral("not offered"),
                         e.streamed ? QStringLiteral("row by row") : QStringLiteral("when logging ends"));
    }
    // Lines are joined without a trailing newline, since the end marker starts with its own
    // newline.
    return lines.join(u'\n');
}

TEST(RecordFormats, ReadmeTableIsTheList)
{
    QFile readme(testsupport::dataDir() + QStringLiteral("/../../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << readme.fileName().toStdString();
    const QString text = QString::fromUtf8(readme.readAll());
    const QString start = QStringLiteral(
        "<!-- formats table: the list of record formats; record_formats_test checks it -->\n");
    const QString end = QStringLiteral("\n<!-- end of formats table -->");
    // The end marker is searched only after the start marker, so an earlier stray end marker
    // cannot cut the table short.
    const qsizetype from = text.indexOf(start);
    const qsizetype to = text.indexOf(end, from);
    ASSERT_GE(from, 0) << "the README has lost its formats table";
    ASSERT_GT(to, from);
    // The text compared runs from just after the start marker's newline up to the end marker's
    // newline.
    EXPECT_EQ(text.mid(from + start.size(), to - from - start.size()), readmeTable())
        << "write this table into the README:\n"
        << readmeTable().toStdString();
}

TEST(RecordFormats, EveryFormatHasOneNameOneWayOfWritingAndItsWriter)
{
    QStringList extensions;
    for (const RecordFormatEntry& e : recordFormatEntries()) {
        const RecordFormatEntry& named = recordFormatEntry(e.format);
        SCOPED_TRACE(e.extension);
        ASSERT_NE(named.name, nullptr) << "a format needs an entry with its --format name";
        // Only the entry that recordFormatEntry returns for a format may carry a name, so each
        // format has exactly one --format name.
        EXPECT_TRUE(e.name == nullptr || &e == &named) << "two entries name one format";
        // Entries of one format write it alike.
        EXPECT_STREQ(e.description, named.description);
        EXPECT_STREQ(e.noun, named.noun);
        EXPECT_EQ(e.streamed, named.streamed);
        EXPECT_EQ(e.save, named.save);
        EXPECT_EQ(e.rows.line, named.rows.line);
        // A streamed format has its lines; one written whole has its writer.
        if (e.streamed) {
            EXPECT_NE(e.rows.header, nullptr);
            EXPECT_NE(e.rows.line, nullptr);
        } else {
            EXPECT_NE(e.save, nullptr);
        }
        EXPECT_TRUE(e.dialogFilter == nullptr || e.save != nullptr)
            << "the dialog offers what Save cannot write";
        EXPECT_TRUE(QString::fromLatin1(e.extension).startsWith(u'.'));
        // Extensions are compared regardless of case, matching how formatFor reads them.
        EXPECT_FALSE(extensions.contains(QLatin1String(e.extension), Qt::CaseInsensitive));
        extensions << QLatin1String(e.extension);
    }
    // The first entry is what the window falls back to, so it must be saveable.
    EXPECT_NE(recordFormatEntries().front().save, nullptr) << "the window's fallback must be saveable";
    // The first group is the one used for standard output, which can only take a streamed format.
    EXPECT_TRUE(recordFormatGroups().front().entry->streamed) << "standard output needs a streamed format";
}

TEST(RecordFormats, WindowSaveDialogOffersTheDesignedTypes)
{
    QStringList filters;
    // Filters are collected in entry order, which sets the order of file types in the dialog.
    for (const RecordFormatEntry& e : recordFormatEntries())
        if (e.dialogFilter && e.save)
            filters << QLatin1String(e.dialogFilter);
    EXPECT_EQ(filters,
        QStringList({ QStringLiteral("Excel File(*.xls)"), QStringLiteral("DB File(*.db)"),
            QStringLiteral("Txt File(*.txt)"), QStringLiteral("CSV with date and time (*.csv)") }));
    // The dialog completes a bare name with "xls", and Save writes other names as text.
    EXPECT_STREQ(recordFormatEntries().front().extension, ".xls");
    // ".jsonl" is a logger format, yet the window's formatFor gives Text for it, like any other
    // unknown extension.
    EXPECT_EQ(RecordFiles::formatFor(QStringLiteral("run.jsonl")), RecordFormat::Text);
}

TEST(RecordFormats, LoggerHelpTellsTheFormatsAsBefore)
{
    const LoggerParse parse
        = parseLoggerOptions({ QStringLiteral("brenmoor5082-log"), QStringLiteral("--help") });
    // The help wraps its lines; compare the words.
    const QString help = parse.helpText.simplified();
    const char* told[] = {
        "Where the rows go; its extension picks the format: .csv (CSV with date and time), .jsonl (JSON "
        "Lines), .txt or .xls (tab-separated text), .db (Paradox table). \"-\" is standard output (CSV "
        "unless --format says otherwise; the default). CSV and JSON Lines are written and flushed row by "
        "row, also into a pipe, a FIFO, a terminal or a device; text and Paradox files are written when "
        "logging ends and only replace a regular file.",
        "Add CSV or JSON Lines rows to the end of an existing file instead of starting it afresh (a new or "
        "empty file gets the header): for a service that is restarted.",
        "Format of the output whatever its name: csv, jsonl, txt or db.",
    };
    for (const char* sentence : told)
        EXPECT_TRUE(help.contains(QString::fromUtf8(sentence))) << sentence << "\n" << help.toStdString();

    struct Refusal {
        QStringList args;
        const char* error;
    };
    const Refusal refusals[] = {
        { { "--port", "/dev/ttyUSB0", "--format", "xml" },
            "--format needs csv, jsonl, txt or db, not 'xml'" },
        { { "--port", "/dev/ttyUSB0", "--output", "run" },
            "cannot tell the format of 'run': use .csv, .jsonl, .txt, .xls, .db or -, or give --format" },
        { { "--port", "/dev/ttyUSB0", "--format", "db" },
            "--output - (standard output) takes only csv or jsonl: text and Paradox tables are written when "
            "logging ends, into a file" },
        { { "--port", "/dev/ttyUSB0", "--output", "a.txt", "--append" },
            "--append goes with csv or jsonl: text and Paradox tables are written whole" },
    };
    for (const Refusal& r : refusals) {
        // The program name comes first, as in argv, before each set of arguments.
        const LoggerParse p = parseLoggerOptions(QStringList { QStringLiteral("brenmoor5082-log") } + r.args);
        EXPECT_EQ(p.error, QString::fromUtf8(r.error)) << r.args.join(u' ').toStdString();
    }
}

TEST(RecordFormats, SentenceListJoinsForASentence)
{
    // An empty list gives an empty string. The conjunction goes only before the last item, and
    // commas separate the earlier ones.
    EXPECT_EQ(sentenceList({}, "or"), QString());
    EXPECT_EQ(sentenceList({ QStringLiteral("a") }, "or"), QStringLiteral("a"));
    EXPECT_EQ(sentenceList({ QStringLiteral("a"), QStringLiteral("b") }, "and"), QStringLiteral("a and b"));
    EXPECT_EQ(sentenceList({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }, "or"),
        QStringLiteral("a, b or c"));
}

} // namespace
