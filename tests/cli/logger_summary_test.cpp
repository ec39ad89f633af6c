// The logger's statistics at the end of a run: on standard error and as a
// JSON file, the same figures the statistics class gives for the rows it
// wrote.
#include "records/reading_statistics.h"
#include "records/record_sink.h"
#include "records/statistics_text.h"
#include "support/journal_rows.h"
#include "support/pty_pair.h"
#include "support/test_paths.h"
#include "support/window_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <signal.h>

namespace {

// Volts DC twice, kilohms, volts DC again, AC millivolts.
const char* const frames[] = { "11234B00A", "10567B40A", "223453000", "12000B00A", "01234B004" };

// Starts the logger on a pseudo-terminal with --summary and --summary-file, sends it five frames
// and interrupts it once the journal holds all five. It then feeds the CSV rows it wrote to
// ReadingStatistics, so standard error and the JSON file are checked against that class and not
// against numbers written by hand.
TEST(LoggerSummary, PrintsAndWritesTheStatisticsOfTheRowsItLogged)
{
    QTemporaryDir dir;
    testsupport::PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_DATA_HOME points into the temporary directory, which is why the journal is looked for
    // under data/brenmoor5082 below.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    proc.setProcessEnvironment(env);
    const QString csv = dir.filePath(QStringLiteral("run.csv"));
    const QString json = dir.filePath(QStringLiteral("summary.json"));
    proc.start(testsupport::binDir() + QStringLiteral("/brenmoor5082-log"),
        { QStringLiteral("--port"), pty.devicePath(), QStringLiteral("--interval"), QStringLiteral("0"),
            QStringLiteral("--output"), csv, QStringLiteral("--summary"), QStringLiteral("--summary-file"),
            json });
    QString errors;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each read drains the pipe, so the text is gathered across polls. The wait ends on
            // "logging " or on the process having stopped, and the assertion after it tells the
            // two apart and prints what was said.
            errors += QString::fromLocal8Bit(proc.readAllStandardError());
            return errors.contains(QLatin1String("logging ")) || proc.state() == QProcess::NotRunning;
        },
        10000));
    ASSERT_EQ(proc.state(), QProcess::Running) << errors.toStdString();
    const QString journal = dir.filePath(QStringLiteral("data/brenmoor5082/journal.sqlite"));
    for (const char* frame : frames)
        ASSERT_TRUE(pty.write(testsupport::modeFrameBytes(frame)));
    // SIGINT is sent only once five rows are committed to the journal. Interrupting earlier could
    // leave frames unlogged, and the CSV would hold fewer than the five rows checked below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::committedRows(journal) >= 5; }, 10000));
    ::kill(pid_t(proc.processId()), SIGINT);
    ASSERT_TRUE(proc.waitForFinished(10000));
    // The summary is written as the process ends, so standard error is read once more after it has
    // finished.
    errors += QString::fromLocal8Bit(proc.readAllStandardError());
    ASSERT_EQ(proc.exitCode(), 0) << errors.toStdString();

    // The statistics class fed the rows of the CSV file.
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Rows end in CRLF. Skipping empty parts drops the piece after the last row, and removing the
    // first line drops the header.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.removeFirst();
    ASSERT_EQ(lines.size(), 5);
    ReadingStatistics expected;
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(','));
        LoggedRow row;
        row.no = f[0].toInt();
        row.stamp = QDateTime::fromString(f[1], Qt::ISODateWithMs);
        row.acDc = f[2];
        row.value = f[3];
        // The CSV shows kΩ where the row is given k*; other units pass unchanged.
        row.unit = f[4] == QStringLiteral("kΩ") ? QStringLiteral("k*") : f[4];
        expected.add(row);
    }
    const auto summaries = expected.summaries();
    ASSERT_EQ(summaries.size(), 3); // V DC, kΩ, mV AC
    EXPECT_EQ(summaries[0].count, 3);

    // Each summary line must appear whole, prefixed with the program name and ending in a newline.
    for (const QString& line : StatisticsText::lines(summaries))
        EXPECT_TRUE(errors.contains(QStringLiteral("brenmoor5082-log: ") + line + QLatin1Char('\n')))
            << line.toStdString() << "\n"
            << errors.toStdString();
    QFile written(json);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(written.readAll()).object(), StatisticsText::json(summaries));
}

// A summary file in a folder that does not exist must end the run with exit code 1 and an error
// naming the file. --duration 1s lets the run stop on its own.
TEST(LoggerSummary, AFileThatCannotBeWrittenIsAnError)
{
    QTemporaryDir dir;
    testsupport::PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    proc.setProcessEnvironment(env);
    proc.start(testsupport::binDir() + QStringLiteral("/brenmoor5082-log"),
        { QStringLiteral("--port"), pty.devicePath(), QStringLiteral("--duration"), QStringLiteral("1s"),
            QStringLiteral("--output"), dir.filePath(QStringLiteral("run.csv")),
            QStringLiteral("--summary-file"), dir.filePath(QStringLiteral("no/such/folder/summary.json")) });
    ASSERT_TRUE(proc.waitForFinished(20000));
    const QString errors = QString::fromLocal8Bit(proc.readAllStandardError());
    EXPECT_EQ(proc.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QLatin1String("summary.json"))) << errors.toStdString();
}

} // namespace
