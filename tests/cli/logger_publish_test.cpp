// brenmoor5082-log --mqtt against a real mosquitto on 127.0.0.1: what a
// consumer receives, the last will of a killed logger, a broker outage and a
// restart of the logger during one, and a broker that cannot be used.
#include "support/broker_subscriber.h"
#include "support/logger_process.h"
#include "support/meter_sim_process.h"
#include "support/mosquitto_broker.h"
#include "support/reading_tally.h"
#include "support/silent_listener.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>
#include <iostream>
#include <signal.h>

using testsupport::BrokerSubscriber;
using testsupport::LoggerProcess;
using testsupport::MeterSimProcess;
using testsupport::MosquittoBroker;
using testsupport::ReadingTally;

namespace {

// Both topics sit under lab/bench1, the meter name the logger is given with --meter-name.
const QByteArray readingTopic = "lab/bench1/reading";
const QByteArray statusTopic = "lab/bench1/status";

// Each test gets its own temporary directory for the logger's data, output files and password
// file.
class LoggerPublish : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }
    /** The logger's arguments for publishing the simulator's readings, every frame a row. */
    QStringList args(const MeterSimProcess& sim, const QString& url, const QString& output) const
    {
        // Interval 0 makes every frame a row. The output goes into the test's directory, and both
        // the URL and the meter name are passed.
        return { QStringLiteral("--port"), sim.devicePath(), QStringLiteral("--interval"),
            QStringLiteral("0"), QStringLiteral("--output"), path(output), QStringLiteral("--mqtt"), url,
            QStringLiteral("--meter-name"), QStringLiteral("bench1") };
    }
    /** The lines of a JSON Lines output. */
    QList<QByteArray> lines(const QString& output) const
    {
        // A file that cannot be opened yields an empty list.
        QFile file(path(output));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> out = file.readAll().split('\n');
        // Dropping the empty pieces removes the one after the last newline, so each entry is one
        // row.
        out.removeAll(QByteArray());
        return out;
    }

    QTemporaryDir dir;
};

ReadingTally tallyOf(const BrokerSubscriber& subscriber)
{
    // Only readings are tallied; the status messages on the same subscription are skipped.
    ReadingTally tally;
    for (const BrokerSubscriber::Message& message : subscriber.messages())
        if (message.topic == readingTopic)
            tally.add(message.topic, message.payload, message.arrivedMs);
    return tally;
}

QString runOf(const QByteArray& payload)
{
    // A payload that is not JSON or has no run gives an empty string.
    return QJsonDocument::fromJson(payload).object().value(QLatin1String("run")).toString();
}

/** Every message that repeats a (run, no) repeats its payload byte for byte. */
void expectDuplicatesAreResends(const BrokerSubscriber& subscriber)
{
    // The key joins run and row number, such as "<run>/7". The first payload seen for a key is
    // kept, and every later one must match it exactly.
    QHash<QString, QByteArray> first;
    for (const QByteArray& payload : subscriber.payloads(readingTopic)) {
        const QJsonObject o = QJsonDocument::fromJson(payload).object();
        const QString key = o.value(QLatin1String("run")).toString() + QLatin1Char('/')
            + QString::number(o.value(QLatin1String("no")).toInteger());
        const auto known = first.constFind(key);
        if (known == first.cend())
            first.insert(key, payload);
        else
            EXPECT_EQ(*known, payload) << "a row came twice with another payload";
    }
}

TEST_F(LoggerPublish, ReadingsArriveAsTheJsonLinesRowsWithTheirRun)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    BrokerSubscriber subscriber(broker.port(), QStringLiteral("lab/#"));
    ASSERT_TRUE(subscriber.waitSubscribed(5000));
    MeterSimProcess sim({ QStringLiteral("--rate"), QStringLiteral("10") });
    ASSERT_FALSE(sim.devicePath().isEmpty()) << sim.errors().toStdString();

    LoggerProcess logger(path(QStringLiteral("data")));
    QStringList a = args(sim, broker.url(), QStringLiteral("run.jsonl"));
    // --count 8 makes the logger end by itself. --high and --low are given so each row carries a
    // verdict.
    a << QStringLiteral("--count") << QStringLiteral("8") << QStringLiteral("--high") << QStringLiteral("1,5")
      << QStringLiteral("--low") << QStringLiteral("0");
    ASSERT_TRUE(logger.start(a)) << logger.errors().toStdString();
    EXPECT_EQ(logger.finish(), 0) << logger.errors().toStdString();
    EXPECT_TRUE(logger.errors().contains(
        QStringLiteral("publishing to 127.0.0.1:%1 on lab/bench1/reading").arg(broker.port())))
        << logger.errors().toStdString();

    // Everything in flight was acknowledged before the logger ended.
    const QList<QByteArray> written = lines(QStringLiteral("run.jsonl"));
    ASSERT_EQ(written.size(), 8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return subscriber.payloads(readingTopic).size() >= 8; }, 5000));
    const QList<QByteArray> published = subscriber.payloads(readingTopic);
    ASSERT_EQ(published.size(), 8);
    const QString run = runOf(published[0]);
    EXPECT_FALSE(QUuid::fromString(run).isNull()) << run.toStdString();
    // Each published payload is the written line with its closing brace replaced by the run. For
    // example, {"no":1} becomes {"no":1,"run":"<uuid>"}. lines() already removed the newline, so
    // chop(1) drops just the "}".
    for (int i = 0; i < 8; ++i) {
        QByteArray expected = written[i];
        expected.chop(1);
        expected += ",\"run\":\"" + run.toUtf8() + "\"}";
        EXPECT_EQ(published[i], expected);
    }
    EXPECT_TRUE(written[0].contains("\"verdict\":")) << written[0].toStdString();
    // The status went online, and offline when the logger ended: retained.
    // The last will may say it once more when the process is gone before
    // the broker read its goodbye.
    const QList<QByteArray> status = subscriber.payloads(statusTopic);
    // online comes first. The clean goodbye and a possible last will both say offline, so every
    // later entry must be offline.
    ASSERT_GE(status.size(), 2);
    EXPECT_EQ(status[0], "online");
    for (qsizetype i = 1; i < status.size(); ++i)
        EXPECT_EQ(status[i], "offline");
    // A subscriber that joins after the logger has ended receives the retained status, which must
    // be a single offline.
    BrokerSubscriber later(broker.port(), QString::fromUtf8(statusTopic));
    ASSERT_TRUE(later.waitSubscribed(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !later.payloads(statusTopic).isEmpty(); }, 5000));
    EXPECT_EQ(later.payloads(statusTopic), QList<QByteArray>({ "offline" }));
}

TEST_F(LoggerPublish, TheLastWillSaysOfflineWhenTheLoggerIsKilled)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    BrokerSubscriber subscriber(broker.port(), QString::fromUtf8(statusTopic));
    ASSERT_TRUE(subscriber.waitSubscribed(5000));
    MeterSimProcess sim({ QStringLiteral("--rate"), QStringLiteral("10") });
    LoggerProcess logger(path(QStringLiteral("data")));
    ASSERT_TRUE(logger.start(args(sim, broker.url(), QStringLiteral("run.jsonl"))))
        << logger.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return subscriber.payloads(statusTopic) == QList<QByteArray> { "online" }; }, 10000));

    // SIGKILL gives the logger no chance to say goodbye, so the second status can only come from
    // the broker sending the last will.
    logger.signal(SIGKILL);
    EXPECT_EQ(logger.finish(), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return subscriber.payloads(statusTopic).size() == 2; }, 10000));
    EXPECT_EQ(subscriber.payloads(statusTopic).constLast(), "offline");
}

// The broker stops for ten seconds while the logger logs 20 rows a second,
// then starts again: every row arrives, in order, and a row arrives twice
// only as a resend, the same row again.
TEST_F(LoggerPublish, ABrokerOutageLosesNothingAndKeepsTheOrder)
{
    // The first option keeps the consumer's session across the broker's restart. Without it,
    // readings published while the consumer was cut off would never reach it.
    MosquittoBroker broker({ true, {}, {}, {} }); // keeps the consumer's session across its restart
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    BrokerSubscriber subscriber(broker.port(), QString::fromUtf8(readingTopic), QStringLiteral("consumer"));
    ASSERT_TRUE(subscriber.waitSubscribed(5000));
    MeterSimProcess sim({ QStringLiteral("--rate"), QStringLiteral("20") });
    LoggerProcess logger(path(QStringLiteral("data")));
    ASSERT_TRUE(logger.start(args(sim, broker.url(), QStringLiteral("run.jsonl"))))
        << logger.errors().toStdString();
    // Twenty readings arriving show that publishing works before the outage begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return subscriber.payloads(readingTopic).size() >= 20; }, 10000));

    broker.stop();
    // Rows counted from here on show whether logging continued while the broker was down.
    const qsizetype atStop = lines(QStringLiteral("run.jsonl")).size();
    ASSERT_TRUE(logger.waitForMessage(QStringLiteral("readings are kept until they can be published")))
        << logger.errors().toStdString();
    // At 20 rows a second, 10 s is about 200 rows. The check below asks for at least 150 to leave
    // room for timing.
    QTest::qWait(10000);
    const qsizetype duringOutage = lines(QStringLiteral("run.jsonl")).size() - atStop;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    ASSERT_TRUE(logger.waitForMessage(QStringLiteral("publishing to the MQTT broker at")))
        << logger.errors().toStdString();
    // The 2 s let the backlog drain before SIGTERM. An exit code of 0 shows the logger ended
    // cleanly.
    QTest::qWait(2000);
    logger.signal(SIGTERM);
    ASSERT_EQ(logger.finish(), 0) << logger.errors().toStdString();

    const qsizetype rows = lines(QStringLiteral("run.jsonl")).size();
    // A tally of distinct readings equal to the rows in the file means every row reached the
    // consumer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tallyOf(subscriber).summary().unique == rows; }, 20000))
        << tallyOf(subscriber).summary().unique << " of " << rows;
    const ReadingTally::Summary summary = tallyOf(subscriber).summary();
    EXPECT_EQ(summary.missing, 0);
    EXPECT_EQ(summary.outOfOrder, 0);
    EXPECT_EQ(summary.unreadable, 0);
    expectDuplicatesAreResends(subscriber);
    // The broker counts what it received from clients whose id starts with the logger's prefix,
    // resends included, so the count can exceed the rows.
    const qsizetype received
        = broker.publishesReceived(QStringLiteral("bm5082-bench1-"), QString::fromUtf8(readingTopic));
    // Only rows in flight when the broker went can reach it twice.
    EXPECT_LE(received - rows, 32);
    // One line for the outage and one when the broker was back.
    EXPECT_EQ(logger.errors().count(QLatin1String("readings are kept")), 1) << logger.errors().toStdString();
    EXPECT_EQ(logger.errors().count(QLatin1String("publishing to the MQTT broker at")), 1);
    // Lines written between the broker's stop and its restart.
    EXPECT_GE(duringOutage, 150) << "logging went on";
    std::cout << "[ figures  ] logger, broker stopped 10 s at 20 rows/s: rows " << rows
              << ", during the outage " << duringOutage << ", received by the broker " << received
              << ", by the consumer " << summary.received << ", duplicates " << summary.duplicates
              << ", missing " << summary.missing << ", out of order " << summary.outOfOrder << std::endl;
}

// The logger is stopped during an outage and started again: the new run
// publishes what the first left in the journal, from the cursor, then its own.
TEST_F(LoggerPublish, ARestartDuringAnOutagePublishesTheBacklogFromTheCursor)
{
    MosquittoBroker broker({ true, {}, {}, {} });
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    BrokerSubscriber subscriber(broker.port(), QString::fromUtf8(readingTopic), QStringLiteral("consumer"));
    ASSERT_TRUE(subscriber.waitSubscribed(5000));
    MeterSimProcess sim({ QStringLiteral("--rate"), QStringLiteral("20") });
    const QString data = path(QStringLiteral("data"));
    {
        LoggerProcess first(data);
        ASSERT_TRUE(first.start(args(sim, broker.url(), QStringLiteral("first.jsonl"))))
            << first.errors().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return subscriber.payloads(readingTopic).size() >= 10; }, 10000));
        broker.stop();
        // Waiting for the outage message, then 2 s more, leaves rows in the journal that could not
        // be published.
        ASSERT_TRUE(first.waitForMessage(QStringLiteral("readings are kept")));
        QTest::qWait(2000);
        first.signal(SIGTERM);
        ASSERT_EQ(first.finish(), 0) << first.errors().toStdString();
    }
    const qsizetype firstRows = lines(QStringLiteral("first.jsonl")).size();
    const qsizetype before = tallyOf(subscriber).summary().unique;
    // More than 20 of the first run's rows are still unpublished, so the second run has a backlog
    // to send.
    ASSERT_LT(before, firstRows - 20) << "rows were left for the next run";

    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    // The second logger uses the same data directory, which is where it finds the first run's
    // journal.
    LoggerProcess second(data);
    QStringList a = args(sim, broker.url(), QStringLiteral("second.jsonl"));
    a << QStringLiteral("--count") << QStringLiteral("20");
    ASSERT_TRUE(second.start(a)) << second.errors().toStdString();
    ASSERT_EQ(second.finish(), 0) << second.errors().toStdString();
    // Every row of both runs must arrive: the first run's rows plus the 20 given by --count.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tallyOf(subscriber).summary().unique == firstRows + 20; }, 15000))
        << tallyOf(subscriber).summary().unique << " of " << firstRows + 20;

    const ReadingTally tally = tallyOf(subscriber);
    EXPECT_EQ(tally.summary().missing, 0);
    EXPECT_EQ(tally.summary().outOfOrder, 0);
    expectDuplicatesAreResends(subscriber);
    const QList<QByteArray> payloads = subscriber.payloads(readingTopic);
    const QString firstRun = runOf(payloads.first());
    const QString secondRun = runOf(payloads.last());
    EXPECT_NE(firstRun, secondRun);
    EXPECT_EQ(tally.firstArrivals(firstRun).size(), firstRows);
    EXPECT_EQ(tally.firstArrivals(secondRun).size(), 20);
    // The backlog went before the second run's rows.
    qsizetype lastOfFirst = -1;
    qsizetype firstOfSecond = -1;
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        if (runOf(payloads[i]) == firstRun)
            lastOfFirst = i;
        else if (firstOfSecond < 0)
            firstOfSecond = i;
    }
    EXPECT_LT(lastOfFirst, firstOfSecond);
}

struct ProblemCase {
    const char* name;
    bool wrongPassword; ///< else a listener that accepts and never answers
    const char* said;
};

// gtest prints a parameter with this function, so a failure names its case.
void PrintTo(const ProblemCase& c, std::ostream* out)
{
    *out << c.name;
}

class LoggerPublishProblem : public LoggerPublish, public ::testing::WithParamInterface<ProblemCase> { };

// The problem is said once, on one line, and the rows are logged at the
// meter's pace all the same.
TEST_P(LoggerPublishProblem, IsSaidOnceWhileLoggingGoesOn)
{
    const ProblemCase& c = GetParam();
    std::unique_ptr<MosquittoBroker> broker;
    std::unique_ptr<testsupport::SilentListener> silent;
    QString url;
    QStringList extra;
    // The broker knows one user. The file holds a different password, so the login is refused.
    if (c.wrongPassword) {
        broker = std::make_unique<MosquittoBroker>(MosquittoBroker::Options {
            false, { { QStringLiteral("alice"), QStringLiteral("secret") } }, {}, {} });
        ASSERT_TRUE(broker->start()) << broker->log().toStdString();
        url = broker->url(QStringLiteral("lab"), QStringLiteral("alice"));
        QFile file(path(QStringLiteral("password")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hunter2\n");
        file.close();
        extra << QStringLiteral("--mqtt-password-file") << file.fileName();
    } else {
        // This listener accepts the connection but never answers, so the logger must give up
        // waiting on its own.
        silent = std::make_unique<testsupport::SilentListener>();
        ASSERT_NE(silent->port(), 0);
        url = QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(silent->port());
    }
    MeterSimProcess sim({ QStringLiteral("--rate"), QStringLiteral("20") });
    LoggerProcess logger(path(QStringLiteral("data")));
    QElapsedTimer clock;
    clock.start();
    // --count 300 at 20 frames a second makes a run of about 15 s, which ends on its own.
    ASSERT_TRUE(logger.start(args(sim, url, QStringLiteral("run.jsonl")) + extra
        + QStringList { QStringLiteral("--count"), QStringLiteral("300") }))
        << logger.errors().toStdString();
    // 30 s is the longest the test waits for the logger to finish. An exit code of 0 means the
    // MQTT problem did not make the run fail.
    ASSERT_EQ(logger.finish(30000), 0) << logger.errors().toStdString();
    const qint64 ranMs = clock.elapsed();

    // Exactly one stderr line mentions MQTT, however long the problem lasts.
    const QStringList said = logger.errors().split(QLatin1Char('\n')).filter(QLatin1String("MQTT"));
    ASSERT_EQ(said.size(), 1) << logger.errors().toStdString();
    EXPECT_TRUE(said[0].contains(QLatin1String(c.said))) << said[0].toStdString();
    // The password read from the file must never appear in the logger's messages.
    EXPECT_FALSE(logger.errors().contains(QLatin1String("hunter2")));
    // Fifteen seconds of rows at 20 a second, none held up: no gap in their times.
    const QList<QByteArray> rows = lines(QStringLiteral("run.jsonl"));
    ASSERT_EQ(rows.size(), 300);
    // Rows come about 50 ms apart at 20 a second. A gap over 500 ms would show logging held up by
    // the broker.
    qint64 longestGapMs = 0;
    QDateTime last;
    for (const QByteArray& row : rows) {
        const QDateTime time = QDateTime::fromString(
            QJsonDocument::fromJson(row).object().value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
        if (last.isValid())
            longestGapMs = std::max(longestGapMs, last.msecsTo(time));
        last = time;
    }
    EXPECT_LT(longestGapMs, 500);
    // The 15 s of rows plus 8 s of slack. A longer run means stopping waited on the broker.
    EXPECT_LT(ranMs, 15000 + 8000) << "the end of the run waited for the broker";
}

// Each case is named after its name field, so the two cases show as WrongPassword and
// BrokerThatNeverAnswers.
INSTANTIATE_TEST_SUITE_P(Problems, LoggerPublishProblem,
    ::testing::Values(ProblemCase { "WrongPassword", true, "refused the login as \"alice\"" },
        ProblemCase { "BrokerThatNeverAnswers", false, "did not answer" }),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

} // namespace
