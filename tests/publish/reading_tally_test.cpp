// The consumer-side tally that the publishing tests and the fleet benchmark
// judge by: it must see every missing, repeated or reordered reading.
#include "support/reading_tally.h"

#include <QDateTime>

#include <gtest/gtest.h>

using testsupport::ReadingTally;

namespace {

// Builds meter readings with reading(), which fills one fixed JSON shape with a run name, a
// reading number and a send time, and checks the summary that ReadingTally gives for them. add
// takes the topic, the payload and an arrival time in milliseconds, and summary is read after the
// last arrival. The first test shows that numbering is kept apart for each topic and run. The
// second checks the delay from sending to first arrival, and that malformed payloads are set aside
// as unreadable.
QByteArray reading(const char* run, qint64 no, const char* time = "2026-12-10T14:03:07.000+01:00")
{
    return QStringLiteral(
        R"({"no":%1,"time":"%2","acdc":"DC","value":1,"text":"1","unit":"V","auto":"AUTO","run":"%3"})")
        .arg(no)
        .arg(QString::fromLatin1(time), QString::fromLatin1(run))
        .toUtf8();
}

TEST(ReadingTallyTest, CountsMissingRepeatedAndReorderedReadingsPerMeterAndRun)
{
    struct Arrival {
        const char* topic;
        const char* run;
        qint64 no;
    };
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
        qint64 unique, duplicates, missing, outOfOrder;
    };
    // In the gap case, numbers 2 and 5 leave 1, 3 and 4 missing. In the late case, 2 comes after 3
    // and counts once as out of order. A repeated 2 that arrives after 3 is a duplicate, not
    // disorder.
    const Case cases[] = {
        { "all in order",
            { { "lab/a/reading", "r1", 1 }, { "lab/a/reading", "r1", 2 }, { "lab/a/reading", "r1", 3 } }, 3,
            0, 0, 0 },
        { "a resend after later rows is no disorder",
            { { "lab/a/reading", "r1", 1 }, { "lab/a/reading", "r1", 2 }, { "lab/a/reading", "r1", 3 },
                { "lab/a/reading", "r1", 2 }, { "lab/a/reading", "r1", 4 } },
            4, 1, 0, 0 },
        { "a gap, also at the start", { { "lab/a/reading", "r1", 2 }, { "lab/a/reading", "r1", 5 } }, 2, 0, 3,
            0 },
        { "a late first arrival is out of order",
            { { "lab/a/reading", "r1", 1 }, { "lab/a/reading", "r1", 3 }, { "lab/a/reading", "r1", 2 } }, 3,
            0, 0, 1 },
        { "meters and runs are apart",
            { { "lab/a/reading", "r1", 2 }, { "lab/b/reading", "r1", 1 }, { "lab/a/reading", "r2", 1 },
                { "lab/a/reading", "r1", 1 } },
            4, 0, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadingTally tally;
        for (const Arrival& a : c.arrivals)
            tally.add(a.topic, reading(a.run, a.no), 0);
        const ReadingTally::Summary summary = tally.summary();
        EXPECT_EQ(summary.received, qint64(c.arrivals.size()));
        EXPECT_EQ(summary.unique, c.unique);
        EXPECT_EQ(summary.duplicates, c.duplicates);
        EXPECT_EQ(summary.missing, c.missing);
        EXPECT_EQ(summary.outOfOrder, c.outOfOrder);
    }
}

TEST(ReadingTallyTest, MeasuresTheDelayOfFirstArrivalsAndSetsUnreadableOnesAside)
{
    ReadingTally tally;
    // This is parsed from the same text every reading carries, so an arrival at sent + no has a
    // delay of no ms.
    const qint64 sent
        = QDateTime::fromString(QStringLiteral("2026-12-10T14:03:07.000+01:00"), Qt::ISODateWithMs)
              .toMSecsSinceEpoch();
    for (int no = 1; no <= 100; ++no)
        tally.add("lab/a/reading", reading("r1", no), sent + no); // delays 1..100 ms
    tally.add("lab/a/reading", reading("r1", 50), sent + 100000); // a resend: not a delay
    tally.add("lab/a/reading", "not json", sent);
    tally.add("lab/a/reading", R"({"no":1,"time":"x","run":"r1"})", sent);
    const ReadingTally::Summary summary = tally.summary();
    EXPECT_EQ(summary.unreadable, 2);
    EXPECT_EQ(summary.duplicates, 1);
    // Delays of 1 to 100 ms give a median of 50, not 50.5, and a 99th percentile of 99. The
    // resend's 100 s delay would move both values if it were counted.
    EXPECT_DOUBLE_EQ(summary.delayMedianMs, 50);
    EXPECT_DOUBLE_EQ(summary.delayP99Ms, 99);
    EXPECT_EQ(tally.duplicated(QStringLiteral("r1")), QSet<qint64> { 50 });
}

} // namespace
