// The local clock that asks for the UTC offset once a second: across daylight
// saving changes in both directions, within one second and back in time it
// gives the same local date-time, offset and stored form as a date-time that
// asks the system every time, and a change of the zone shows the next second.
#include "records/journal_sql.h"
#include "records/journal_store.h"
#include "records/local_clock.h"

#include <QDateTime>

#include <ctime>
#include <gtest/gtest.h>

namespace {

/** Runs the process in time zone @p zone (through TZ) until destroyed. */
class ScopedZone {
public:
    explicit ScopedZone(const char* zone)
        : hadZone_(qEnvironmentVariableIsSet("TZ"))
        , oldZone_(qgetenv("TZ"))
    {
        set(zone);
    }
    ~ScopedZone()
    {
        if (hadZone_)
            qputenv("TZ", oldZone_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

    static void set(const char* zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    bool hadZone_;
    QByteArray oldZone_;
};

qint64 utc(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC).toMSecsSinceEpoch();
}

void expectSameLocalTime(const QDateTime& cached, qint64 msecs)
{
    const QDateTime asked = QDateTime::fromMSecsSinceEpoch(msecs);
    EXPECT_EQ(cached.date(), asked.date());
    EXPECT_EQ(cached.time(), asked.time());
    EXPECT_EQ(cached.offsetFromUtc(), asked.offsetFromUtc());
    EXPECT_EQ(cached.toMSecsSinceEpoch(), msecs);
    EXPECT_EQ(JournalStore::stampText(cached), JournalStore::stampText(asked));
    const JournalSql::StoredStamp storedCached = JournalSql::storedStamp(cached);
    const JournalSql::StoredStamp storedAsked = JournalSql::storedStamp(asked);
    EXPECT_EQ(storedCached.msecs, storedAsked.msecs);
    EXPECT_EQ(storedCached.offsetMinutes, storedAsked.offsetMinutes);
}

TEST(LocalClock, AgreesWithTheSystemAcrossDaylightSavingChanges)
{
    const ScopedZone zone("Europe/Berlin");
    // In the order asked, so that the offset kept from one instant meets the next.
    const qint64 instants[] = {
        utc(2026, 3, 29, 0, 59, 59, 0), // 01:59:59 +01:00
        utc(2026, 3, 29, 0, 59, 59, 999), // same second, last millisecond of winter time
        utc(2026, 3, 29, 1, 0, 0, 0), // 03:00:00 +02:00
        utc(2026, 3, 29, 1, 0, 0, 1),
        utc(2026, 3, 29, 0, 59, 59, 500), // back in time over the change
        utc(2026, 10, 25, 0, 59, 59, 999), // 02:59:59.999 +02:00
        utc(2026, 10, 25, 1, 0, 0, 0), // 02:00:00 +01:00, the hour again
        utc(2026, 10, 25, 1, 30, 0, 250),
        utc(2026, 12, 31, 22, 59, 59, 999), // the last millisecond of the year
        utc(2026, 12, 31, 23, 0, 0, 0), // midnight, a new year
        utc(1969, 12, 31, 23, 59, 59, 500), // before the epoch
        utc(1970, 1, 1, 0, 0, 0, 0),
    };
    LocalClock clock;
    for (const qint64 msecs : instants) {
        SCOPED_TRACE(
            QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs).toStdString());
        expectSameLocalTime(clock.at(msecs), msecs);
    }

    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = clock.now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(now.offsetFromUtc(), after.offsetFromUtc());
}

TEST(LocalClock, ChangeOfTheZoneShowsTheNextSecond)
{
    const ScopedZone zone("Europe/Berlin");
    const qint64 noon = utc(2026, 7, 1, 12, 0, 0, 0);
    LocalClock clock;
    EXPECT_EQ(clock.at(noon).offsetFromUtc(), 2 * 3600);

    ScopedZone::set("America/New_York");
    const QDateTime next = clock.at(noon + 1000);
    EXPECT_EQ(next.offsetFromUtc(), -4 * 3600);
    EXPECT_EQ(next.time(), QTime(8, 0, 1));
}

} // namespace
