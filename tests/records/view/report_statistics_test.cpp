// The printed report's statistics: below the last row where there is room,
// on a page of their own where there is not, with the figures of the table.
#include "records/reading_statistics.h"
#include "records/record_sink.h"
#include "records/records_table.h"
#include "records/records_table_sink.h"
#include "records/statistics_text.h"
#include "records/table_readings.h"
#include "records/view/report_painter.h"
#include "support/records_fixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Unlike a plain call, -layout keeps the page's line layout, and the text is not simplified.
// Output is empty if pdftotext fails or runs past the 30 s wait, so the contains checks then fail.
QString pageText(const QString& pdf, int page)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
            QString::number(page), pdf, QStringLiteral("-") });
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Rows are numbered from 1 and are otherwise identical, so only the row count affects the layout.
QList<QStringList> rows(int count)
{
    QList<QStringList> list;
    for (int i = 1; i <= count; ++i)
        list.append({ QString::number(i), QStringLiteral("14:03:27"), QStringLiteral("DC"),
            QStringLiteral("3.999"), QStringLiteral("k*"), QStringLiteral("AUTO") });
    return list;
}

TEST(ReportStatistics, GoBelowTheLastRowOrOnAPageOfTheirOwn)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    // The statistics lines are given directly, because this test checks only where they are
    // placed.
    const QStringList lines { QStringLiteral("kΩ: 2 readings"), QStringLiteral("  mean 3.999 kΩ") };
    struct Case {
        int rows;
        int pages;
        int statisticsPage;
    };
    // 37 lines a page: 33 rows leave room for a free line, the caption and two lines; 34 do not.
    for (const Case c :
        { Case { 1, 1, 1 }, Case { 33, 1, 1 }, Case { 34, 2, 2 }, Case { 37, 2, 2 }, Case { 200, 6, 6 } }) {
        SCOPED_TRACE(c.rows);
        ReportPainter report(rows(c.rows));
        report.setStatistics(lines);
        EXPECT_EQ(report.pageCount(), c.pages);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QString error;
        ASSERT_TRUE(report.writePdf(pdf, &error)) << error.toStdString();
        for (int page = 1; page <= c.pages; ++page) {
            const QString text = pageText(pdf, page);
            // The caption must appear on the statistics page and on no other page.
            EXPECT_EQ(text.contains(QLatin1String("Statistics")), page == c.statisticsPage) << page;
            EXPECT_EQ(text.contains(QStringLiteral("mean 3.999 kΩ")), page == c.statisticsPage) << page;
            // The footer must be on every page, including one that holds only statistics.
            EXPECT_TRUE(text.contains(QLatin1String("The Data Print Foot"))) << page;
        }
    }
    EXPECT_EQ(ReportPainter(QList<QStringList>()).pageCount(), 0) << "an empty table prints nothing";
}

TEST(ReportStatistics, AreThoseOfTheTable)
{
    QTemporaryDir dir;
    RecordsTable table;
    table.open(testsupport::copyRecordsTemplate(dir.path()));
    RecordsTableSink sink(table);
    // Decimals are written with commas. Expecting three readings and one overload gives a mean of
    // (1 + 3 + 2) / 3 = 2.0. The maximum, 3,000, is on the row with number 2.
    const char* values[] = { "1,000", "3,000", "-0,L", "2,000" };
    qint32 no = 1;
    ReadingStatistics expected;
    for (const char* value : values) {
        LoggedRow row;
        row.no = no++;
        row.value = QString::fromLatin1(value);
        row.unit = QStringLiteral("mA");
        row.acDc = QStringLiteral("DC");
        // no was already incremented, so the rows are logged one minute apart from 10:02.
        row.time = QTime(10, 0).addSecs(no * 60);
        row.stamp = QDateTime(QDate(2026, 12, 10), row.time);
        sink.appendRecord(row);
        // expected is fed the same rows directly, so the final check compares the table's
        // statistics with statistics computed in memory.
        expected.add(row);
    }
    const auto summaries = TableReadings::statisticsOf(table.snapshot());
    // All four rows share the unit mA and DC, and exactly one summary is expected.
    ASSERT_EQ(summaries.size(), 1);
    const auto& s = summaries[0];
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.overloads, 1);
    EXPECT_DOUBLE_EQ(s.mean, 2.0);
    EXPECT_EQ(s.maximum.number, 2);
    // The printed text lines must be the same whichever way the statistics were computed.
    EXPECT_EQ(StatisticsText::lines(summaries), StatisticsText::lines(expected.summaries()));
}

} // namespace
