// Rows of a records table read as readings: value from the value text,
// units met in order, and each row placed in time, dated or not.
#include "records/record_sink.h"
#include "records/records_table.h"
#include "records/records_table_sink.h"
#include "records/table_readings.h"
#include "support/records_fixture.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Builds a logged row with fixed DC and AUTO texts; leaving stamp at its default null QDateTime
// makes the row undated.
LoggedRow row(qint32 no, const char* value, const char* unit, QTime time, QDateTime stamp = {})
{
    LoggedRow r;
    r.no = no;
    r.value = QString::fromLatin1(value);
    r.unit = QString::fromLatin1(unit);
    r.acDc = QStringLiteral("DC");
    r.autoText = QStringLiteral("AUTO");
    r.time = time;
    r.stamp = stamp;
    return r;
}

TEST(TableReadings, PlacesRowsInTimeAndReadsTheirValues)
{
    // A fixed +01:00 zone, so dayStart (midnight of 10 December there, in epoch milliseconds)
    // gives every dated expectation as dayStart plus whole hours.
    const QTimeZone plusOne(3600);
    const QDate day(2026, 12, 10);
    const qint64 dayStart = QDateTime(day, QTime(0, 0), plusOne).toMSecsSinceEpoch();
    const qint64 hour = 3'600'000;
    struct Case {
        const char* name;
        QList<LoggedRow> rows;
        std::vector<std::optional<qint64>> msecs;
        std::vector<bool> onCalendar;
    };
    // In the first case 23:00 is 23 h into day 0, and 01:00 after it counts as past midnight: 24 h
    // + 1 h = 25 h; 02:00 gives 26 h.
    const Case cases[] = {
        { "no dates: a time of day on day 0, past midnight on day 1",
            { row(1, "1.000", "V", QTime(23, 0)), row(2, "1.000", "V", QTime(1, 0)),
                row(3, "1.000", "V", QTime(2, 0)) },
            { 23 * hour, 25 * hour, 26 * hour }, { false, false, false } },
        { "dated rows at their date-time; undated ones on the day of the dated row before",
            { row(1, "1.000", "V", QTime(12, 0), QDateTime(day, QTime(12, 0), plusOne)),
                row(2, "1.000", "V", QTime(13, 0)) },
            { dayStart + 12 * hour, dayStart + 13 * hour }, { true, true } },
        { "undated rows before any dated one take the first dated day",
            { row(1, "1.000", "V", QTime(9, 0)),
                row(2, "1.000", "V", QTime(10, 0), QDateTime(day, QTime(10, 0), plusOne)) },
            { dayStart + 9 * hour, dayStart + 10 * hour }, { true, true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        RecordsTable table;
        table.open(testsupport::copyRecordsTemplate(dir.path()));
        RecordsTableSink sink(table);
        for (const LoggedRow& r : c.rows)
            sink.appendRecord(r);
        const RecordsSnapshot snapshot = table.snapshot();
        TableReadings readings(snapshot);
        ASSERT_TRUE(readings.hasReadings());
        // Rows are checked by their index in the snapshot, which follows the order they were
        // appended in.
        for (qint64 i = 0; i < snapshot.rowCount(); ++i) {
            const auto r = readings.read(i);
            EXPECT_EQ(r.msecs, c.msecs[size_t(i)]) << i;
            EXPECT_EQ(r.onCalendar, c.onCalendar[size_t(i)]) << i;
        }
    }
}

TEST(TableReadings, ReadsNumberValueAndUnit)
{
    QTemporaryDir dir;
    RecordsTable table;
    table.open(testsupport::copyRecordsTemplate(dir.path()));
    RecordsTableSink sink(table);
    // A comma decimal is read as a point ("-1,234" gives -1.234), "-0,L" is an overload with no
    // value, and the unit index counts distinct units in the order met: V is 0, k* is 1, and V
    // again is 0.
    sink.appendRecord(row(5, "-1,234", "V", QTime(1, 0)));
    sink.appendRecord(row(6, "-0,L", "V", QTime(1, 0)));
    sink.appendRecord(row(7, "12.5", "k*", QTime(1, 0)));
    sink.appendRecord(row(8, "0.001", "V", QTime(1, 0)));
    const RecordsSnapshot snapshot = table.snapshot();
    TableReadings readings(snapshot);
    const auto a = readings.read(0);
    const auto overload = readings.read(1);
    const auto b = readings.read(2);
    const auto c = readings.read(3);
    // The reading's number is the row's logged no (5), not its index 0.
    EXPECT_EQ(a.number, 5);
    ASSERT_TRUE(a.value);
    EXPECT_EQ(a.value->value(), -1.234);
    EXPECT_FALSE(overload.value);
    EXPECT_EQ(b.value->value(), 12.5);
    EXPECT_EQ(a.unit, 0);
    EXPECT_EQ(b.unit, 1);
    EXPECT_EQ(c.unit, 0);
    ASSERT_EQ(readings.units().size(), 2u);
    EXPECT_EQ(readings.units()[1].unit, QStringLiteral("k*"));
    EXPECT_EQ(readings.units()[1].acDc, QStringLiteral("DC"));
}

} // namespace
