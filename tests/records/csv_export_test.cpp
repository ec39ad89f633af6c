// CSV with date and time: the exact bytes for a small table, and an
// independent reader (Python's csv module) parses them back.
#include "records/csv_export.h"
#include "records/record_files.h"
#include "records/record_sink.h"
#include "records/records_table.h"
#include "records/records_table_sink.h"
#include "support/records_fixture.h"
#include "support/test_paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>

namespace {

using testsupport::SampleRow;

// Checks the CSV export of the records table: the field quoting and decimal-point rules, the exact
// bytes for a four-row table, and a parse of those bytes by an independent reader. It also checks
// that rows logged through the table sink save as the same lines CsvExport formats for each row,
// and that 300,000 rows save as CSV in not much more time than as text. The tests that need the
// records table skip when its template was not built, and they work in a temporary folder.
// Date-time stamps either travel beside the table as a list, one per row, or are kept by the sink
// with the rows.
TEST(CsvExport, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    // A field is quoted only when it holds a comma, a double quote or a line break, and inner
    // quotes are doubled, so say "hi" becomes "say ""hi""". Empty and non-ASCII texts pass
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "1.234", "1.234" },
        { "", "" },
        { "k\xCE\xA9", "k\xCE\xA9" },
        { "a,b", "\"a,b\"" },
        { "say \"hi\"", "\"say \"\"hi\"\"\"" },
        { "two\r\nlines", "\"two\r\nlines\"" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CsvExport::field(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // valueText turns a decimal comma into a point, so -0,512 is written as -0.512. A value that
    // already has a point is left as it is.
    EXPECT_EQ(CsvExport::valueText(QStringLiteral("-0,512")), QStringLiteral("-0.512"));
    EXPECT_EQ(CsvExport::valueText(QStringLiteral("1.234")), QStringLiteral("1.234"));
}

class CsvExportTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (!QFile::exists(QDir(testsupport::binDir()).filePath(QStringLiteral("Rk40vdb.DB"))))
            GTEST_SKIP() << "records template not built";
        table.open(testsupport::copyRecordsTemplate(dir.path()));
        // A table opened from a file (no dates), then rows logged across midnight.
        testsupport::appendRows(table,
            {
                { 1, QTime(9, 15, 0), QStringLiteral("DC"), QStringLiteral("3,999"), 3999,
                    QStringLiteral("V"), QStringLiteral("AUTO") },
                { 2, QTime(23, 59, 59, 250), QStringLiteral("DC"), QStringLiteral("-0,512"), -512,
                    QStringLiteral("k*"), QStringLiteral("MANU") },
                { 3, QTime(0, 0, 0, 750), QString(), QStringLiteral("25"), 25, QStringLiteral("#"),
                    QStringLiteral("MANU") },
                { 4, QTime(0, 0, 1), QStringLiteral("AC"), QStringLiteral("1.000"), 1000,
                    QStringLiteral("uA"), QStringLiteral("AUTO") },
            });
        const QTimeZone plusOne(3600);
        // There is one stamp per row, in row order. The first is a null date-time, so row 1 is
        // written with its time of day alone (09:15:00.000). Rows 2 to 4 carry a date and the
        // +01:00 offset, and they cross midnight.
        stamps = { QDateTime(), QDateTime(QDate(2026, 12, 10), QTime(23, 59, 59, 250), plusOne),
            QDateTime(QDate(2026, 12, 11), QTime(0, 0, 0, 750), plusOne),
            QDateTime(QDate(2026, 12, 11), QTime(0, 0, 1), plusOne) };
    }

    QTemporaryDir dir;
    RecordsTable table;
    QList<QDateTime> stamps;
};

// The expected file has a header line and CRLF after every line, with points in place of decimal
// commas. Row 3's empty DC/AC stays an empty field, and each unit appears as the UTF-8 bytes the
// export writes for the unit text the row was appended with.
const QByteArray kExpected = "No,Date and time,DC/AC,Value,Unit,AUTO\r\n"
                             "1,09:15:00.000,DC,3.999,V,AUTO\r\n"
                             "2,2026-12-10T23:59:59.250+01:00,DC,-0.512,k\xCE\xA9,MANU\r\n"
                             "3,2026-12-11T00:00:00.750+01:00,,25,\xC2\xB0"
                             "C,MANU\r\n"
                             "4,2026-12-11T00:00:01.000+01:00,AC,1.000,\xC2\xB5"
                             "A,AUTO\r\n";

TEST_F(CsvExportTable, BytesOfASmallTable)
{
    EXPECT_EQ(CsvExport::bytes(table, stamps), kExpected);

    // Saved through the record files under a .csv name, in any case; the rows count as saved.
    const QString path = dir.filePath(QStringLiteral("log.CSV"));
    // The upper-case .CSV name still selects CSV. A successful save marks every row as saved, so
    // unsavedRowCount drops to 0.
    const FileOutcome outcome = RecordFiles::save(table, path, stamps);
    EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), kExpected);
    EXPECT_EQ(table.unsavedRowCount(), 0);
}

TEST_F(CsvExportTable, PythonsCsvModuleReadsItBack)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 not installed";
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    ASSERT_TRUE(RecordFiles::save(table, path, stamps).ok);
    QProcess reader;
    // The script reads with strict=True, so malformed quoting makes Python exit non-zero, and its
    // error text then appears in the failure message. The rows are printed as one JSON array.
    reader.start(python,
        { QStringLiteral("-c"),
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                           "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
            path });
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    // There are five rows: the header and the four table rows.
    ASSERT_EQ(rows.size(), 5);
    const QStringList expected[] = {
        { "No", "Date and time", "DC/AC", "Value", "Unit", "AUTO" },
        { "1", "09:15:00.000", "DC", "3.999", "V", "AUTO" },
        { "2", "2026-12-10T23:59:59.250+01:00", "DC", "-0.512", QString::fromUtf8("k\xCE\xA9"), "MANU" },
        { "3", "2026-12-11T00:00:00.750+01:00", "", "25",
            QString::fromUtf8("\xC2\xB0"
                              "C"),
            "MANU" },
        { "4", "2026-12-11T00:00:01.000+01:00", "AC", "1.000",
            QString::fromUtf8("\xC2\xB5"
                              "A"),
            "AUTO" },
    };
    for (int r = 0; r < rows.size(); ++r) {
        QStringList got;
        for (const QJsonValue& v : rows[r].toArray())
            got << v.toString();
        EXPECT_EQ(got, expected[r]) << r;
    }
    // Python reads the date-times as ISO 8601 with their offsets.
    QProcess dates;
    // [2:] skips the header and row 1, whose field has no date. Each of the other three stamps
    // must parse as ISO 8601 and carry a one-hour offset.
    dates.start(python,
        { QStringLiteral("-c"),
            QStringLiteral(
                "import csv, datetime, sys\n"
                "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))[2:]\n"
                "print(','.join(str(datetime.datetime.fromisoformat(r[1]).utcoffset()) for r in rows))\n"),
            path });
    ASSERT_TRUE(dates.waitForFinished(30000));
    EXPECT_EQ(dates.readAllStandardOutput().trimmed(), QByteArray("1:00:00,1:00:00,1:00:00"));
}

// Rows logged through the reading log's sink are dated as the table kept
// them, and every line is what the headless logger writes for the same row:
// texts that need quoting, code page characters, units switching back and
// forth, a day and an offset changing, and a row restored from the journal.
TEST(CsvExportLogged, LinesEqualTheLoggersLinesForTheSameRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (!QFile::exists(QDir(testsupport::binDir()).filePath(QStringLiteral("Rk40vdb.DB"))))
        GTEST_SKIP() << "records template not built";
    RecordsTable table;
    table.open(testsupport::copyRecordsTemplate(dir.path()));
    // Rows appended or restored through the sink keep their stamps in the table, which is why the
    // save below passes no stamp list.
    RecordsTableSink sink(table);
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    struct Logged {
        QDateTime stamp;
        const char* acDc;
        const char* value;
        const char* unit;
        const char* autoText;
        bool restored;
    };
    // The first two rows straddle midnight in Berlin, and the third and fourth lie on either side
    // of the hour in which Berlin's offset changes that night. Then come a comma in DC/AC, quotes
    // in the value with an empty AUTO text, a code-page byte beside a comma, and two rows at UTC
    // and three and a half hours west of it.
    const Logged logged[] = {
        { QDateTime(QDate(2026, 3, 28), QTime(23, 59, 59, 999), berlin), "DC", "-0,512", "k*", "AUTO",
            false },
        { QDateTime(QDate(2026, 3, 29), QTime(0, 0, 0, 1), berlin), "DC", " 1,5 ", "k*", "AUTO", false },
        { QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59), berlin), "", "25", "#", "MANU", false },
        { QDateTime(QDate(2026, 3, 29), QTime(3, 0, 0), berlin), "AC", "1.000", "uA", "AUTO", true },
        { QDateTime(QDate(2026, 3, 29), QTime(3, 0, 1), berlin), "A,C", "say \"1\"", "k*", "", false },
        { QDateTime(QDate(2026, 3, 29), QTime(3, 0, 2), berlin), "DC", "\xE4,1", "&", "AUTO", false },
        { QDateTime(QDate(2026, 3, 29), QTime(3, 0, 3), QTimeZone::utc()), "DC", "0,001", "k*", "AUTO",
            false },
        { QDateTime(QDate(2026, 3, 29), QTime(3, 0, 4), QTimeZone(-12600)), "DC", "0,002", ")", "MANU",
            false },
    };
    // The expected text is built with the same CsvExport::line and fields calls, so the saved file
    // is compared with the row-by-row formatting rather than with fixed bytes.
    QByteArray expected = CsvExport::line(CsvExport::columnNames());
    qint32 no = 0;
    for (const Logged& l : logged) {
        LoggedRow row;
        row.no = ++no;
        row.stamp = l.stamp;
        row.time = l.stamp.time();
        row.acDc = QString::fromLatin1(l.acDc);
        row.value = QString::fromLatin1(l.value);
        row.unit = QString::fromLatin1(l.unit);
        row.autoText = QString::fromLatin1(l.autoText);
        // A row restored through restoreRecord must come out exactly like an appended one.
        if (l.restored)
            sink.restoreRecord(row);
        else
            sink.appendRecord(row);
        expected += CsvExport::line(CsvExport::fields(row));
    }
    const QString path = dir.filePath(QStringLiteral("logged.csv"));
    const FileOutcome outcome = RecordFiles::save(table, path);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Splitting on newline alone reports any difference at its own line. The CR of each CRLF stays
    // at the end of each piece on both sides.
    const QList<QByteArray> got = saved.readAll().split('\n');
    const QList<QByteArray> want = expected.split('\n');
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i;
}

// A long log saves as CSV in about the time it saves as text: the dates come
// with the rows, and the lines are formatted without a QString per field.
TEST(CsvExportLogged, SavesInAboutTheTimeOfTheTextSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (!QFile::exists(QDir(testsupport::binDir()).filePath(QStringLiteral("Rk40vdb.DB"))))
        GTEST_SKIP() << "records template not built";
    RecordsTable table;
    table.open(testsupport::copyRecordsTemplate(dir.path()));
    RecordsTableSink sink(table);
    const QDateTime start(QDate(2026, 3, 28), QTime(8, 0), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    LoggedRow row;
    row.acDc = QStringLiteral("DC");
    row.unit = QStringLiteral("k*");
    row.autoText = QStringLiteral("AUTO");
    // 300,000 rows one second apart span more than three days, so the date part of the stamps
    // changes within the log. The values cycle from 0 to 3999.
    for (qint32 i = 1; i <= 300000; ++i) {
        row.no = i;
        row.stamp = start.addMSecs(qint64(i) * 1000);
        row.time = row.stamp.time();
        row.value = QString::number(i % 4000);
        sink.appendRecord(row);
    }
    // The least of three runs each: other programs on the machine only add to them.
    const auto fastest = [&](const QString& name) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            // Each run saves a new snapshot to the same file name, so all three runs write the
            // same content. The file name's extension picks the text or the CSV format.
            EXPECT_TRUE(RecordFiles::saveRows(table.snapshot(), dir.filePath(name), nullptr).ok);
            best = std::min(best, t.nsecsElapsed());
        }
        return double(best);
    };
    const double text = fastest(QStringLiteral("log.txt"));
    const double csv = fastest(QStringLiteral("log.csv"));
    std::cout << "  300,000 rows: CSV " << csv / 1e6 << " ms, text " << text / 1e6 << " ms\n";
    // Twice the text's time is the goal; three times leaves room for a busy machine.
    EXPECT_LT(csv, 3 * text) << "CSV " << csv / 1e6 << " ms, text " << text / 1e6 << " ms";
}

} // namespace
