// The date-time a records table keeps for its logged rows: a day and an
// offset per run of rows, across midnight, a change of the UTC offset, rows
// without a date, and rows out of order.
#include "records/row_stamps.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(RowStamps, EachRowGetsTheDayAndOffsetItWasLoggedOn)
{
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    ASSERT_TRUE(berlin.isValid());
    struct Set {
        qint64 row;
        QDateTime stamp;
    };
    const Set logged[] = {
        { 0, QDateTime(QDate(2026, 3, 28), QTime(23, 59, 59), berlin) },
        { 1, QDateTime(QDate(2026, 3, 29), QTime(0, 0, 1), berlin) }, // a new day
        { 2, QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59), berlin) },
        { 3, QDateTime(QDate(2026, 3, 29), QTime(3, 0, 0), berlin) }, // summer time: +02:00
        { 4, QDateTime() }, // no date
        { 5, QDateTime(QDate(2026, 3, 29), QTime(3, 0, 1), berlin) },
        { 9, QDateTime(QDate(2026, 3, 29), QTime(3, 0, 2), berlin) }, // rows 6 to 8 came from elsewhere
        { 7, QDateTime(QDate(2026, 3, 30), QTime(3, 0, 2), berlin) }, // out of order: ignored
    };
    RowStamps stamps;
    for (const Set& s : logged)
        stamps.set(s.row, s.stamp);

    struct Expected {
        qint64 row;
        bool dated;
        QDate date;
        int offsetSeconds;
    };
    const Expected expected[] = {
        { -1, false, {}, 0 },
        { 0, true, QDate(2026, 3, 28), 3600 },
        { 1, true, QDate(2026, 3, 29), 3600 },
        { 2, true, QDate(2026, 3, 29), 3600 },
        { 3, true, QDate(2026, 3, 29), 7200 },
        { 4, false, {}, 0 },
        { 5, true, QDate(2026, 3, 29), 7200 },
        { 6, false, {}, 0 },
        { 7, false, {}, 0 },
        { 8, false, {}, 0 },
        { 9, true, QDate(2026, 3, 29), 7200 },
        { 10, false, {}, 0 },
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.row);
        const RowStamps::Day* day = stamps.dayOf(e.row);
        ASSERT_EQ(day != nullptr, e.dated);
        if (day) {
            EXPECT_EQ(day->date, e.date);
            EXPECT_EQ(day->offsetSeconds, e.offsetSeconds);
        }
    }

    stamps.clear();
    EXPECT_EQ(stamps.dayOf(0), nullptr);
    // One stamp per row from the first, null ones included.
    const RowStamps listed(QList<QDateTime> { QDateTime(), logged[0].stamp });
    EXPECT_EQ(listed.dayOf(0), nullptr);
    ASSERT_NE(listed.dayOf(1), nullptr);
    EXPECT_EQ(listed.dayOf(1)->date, QDate(2026, 3, 28));
}

} // namespace
