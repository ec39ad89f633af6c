// The publisher against a real mosquitto on 127.0.0.1: what a consumer
// receives, through a broker outage and a restart of the program, and what
// the user is told when the broker cannot be used.
#include "base/reading_json.h"
#include "publish/broker_url.h"
#include "publish/memory_row_source.h"
#include "publish/reading_publisher.h"
#include "records/journal_store.h"
#include "support/broker_subscriber.h"
#include "support/mosquitto_broker.h"
#include "support/reading_tally.h"
#include "support/silent_listener.h"
#include "support/test_paths.h"
#include "support/thread_wait_meter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <iostream>
#include <memory>

using testsupport::BrokerSubscriber;
using testsupport::MosquittoBroker;
using testsupport::ReadingTally;

namespace {

const QByteArray readingTopic = "lab/bench1/reading";
const QByteArray statusTopic = "lab/bench1/status";

PublishSettings settingsFor(const QString& url, const QString& password = {})
{
    QString error;
    const auto broker = BrokerUrl::parse(url, &error);
    EXPECT_TRUE(broker) << error.toStdString();
    PublishSettings settings;
    settings.broker = broker.value_or(BrokerUrl {});
    settings.password = password;
    settings.meterName = QStringLiteral("bench1");
    // Short waits, so that the tests see several attempts in a few seconds.
    settings.keepAliveSeconds = 5;
    settings.connectTimeoutMs = 1000;
    settings.retryFirstMs = 200;
    settings.retryLongestMs = 1000;
    return settings;
}

ReadingFields readingNow(qint64 no)
{
    ReadingFields fields;
    fields.no = no;
    fields.time = JournalStore::stampText(QDateTime::currentDateTime());
    fields.acDc = QStringLiteral("DC");
    fields.value = no / 1000.0;
    fields.text = QString::number(no / 1000.0, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(','));
    fields.unit = QStringLiteral("V");
    fields.autoText = QStringLiteral("AUTO");
    return fields;
}

// A row source that counts how often each row was handed out, so that a
// row the broker got twice can be traced to a resend.
class CountingSource : public PublishRowSource {
public:
    explicit CountingSource(MemoryRowSource& rows)
        : rows_(rows)
    {
    }
    qint64 storedCursor() override { return rows_.storedCursor(); }
    QList<PublishRow> rowsAfter(qint64 cursor, int limit) override
    {
        const QList<PublishRow> out = rows_.rowsAfter(cursor, limit);
        for (const PublishRow& row : out)
            ++reads_[row.fields.no];
        return out;
    }
    void storeCursor(qint64 cursor) override { rows_.storeCursor(cursor); }
    /** Numbers handed out more than once. */
    QSet<qint64> resent() const
    {
        QSet<qint64> out;
        for (auto it = reads_.cbegin(); it != reads_.cend(); ++it)
            if (it.value() > 1)
                out.insert(it.key());
        return out;
    }

private:
    MemoryRowSource& rows_;
    QHash<qint64, int> reads_;
};

// Logs a row every @p intervalMs into @p rows and tells @p publisher, timing
// each call on this thread, as the window's or the logger's reading path would.
class RowProducer {
public:
    RowProducer(MemoryRowSource& rows, int intervalMs, const QString& run)
    {
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this, &rows, run] {
            const qint64 no = ++produced_;
            rows.append(run, readingNow(no));
            if (publisher_)
                meter.measure([this] { publisher_->rowsAdded(); });
        });
    }
    void feed(ReadingPublisher* publisher) { publisher_ = publisher; }
    void start() { timer_.start(); }
    void stop() { timer_.stop(); }
    qint64 produced() const { return produced_; }

    testsupport::ThreadWaitMeter meter;

private:
    QTimer timer_;
    ReadingPublisher* publisher_ = nullptr;
    qint64 produced_ = 0;
};

ReadingTally tallyOf(const BrokerSubscriber& subscriber)
{
    ReadingTally tally;
    for (const BrokerSubscriber::Message& message : subscriber.messages())
        if (message.topic.endsWith("/reading"))
            tally.add(message.topic, message.payload, message.arrivedMs);
    return tally;
}

TEST(ReadingPublisherTest, ReadingsArriveAsDocumentedWithTheMetersStatus)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    BrokerSubscriber subscriber(broker.port(), QStringLiteral("lab/#"));
    ASSERT_TRUE(subscriber.waitSubscribed(5000));

    MemoryRowSource rows;
    ReadingFields first;
    first.no = 1;
    first.time = QStringLiteral("2026-12-10T14:03:07.250+01:00");
    first.acDc = QStringLiteral("DC");
    first.value = 1.234;
    first.text = QStringLiteral("1,234");
    first.unit = QStringLiteral("kΩ");
    first.autoText = QStringLiteral("AUTO");
    first.verdict = QStringLiteral("Pass");
    rows.append(QStringLiteral("run-7f3a"), first);
    ReadingFields overload = first;
    overload.no = 2;
    overload.value.reset();
    overload.text = QStringLiteral("-0,L");
    overload.verdict = QStringLiteral("Fail");
    rows.append(QStringLiteral("run-7f3a"), overload);
    rows.append(QStringLiteral("run-7f3a"), readingNow(3));

    auto publisher = std::make_unique<ReadingPublisher>(settingsFor(broker.url()), rows);
    EXPECT_EQ(publisher->readingTopic(), readingTopic);
    EXPECT_EQ(publisher->statusTopic(), statusTopic);
    publisher->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return subscriber.payloads(readingTopic).size() == 3; }, 10000))
        << broker.log().toStdString();
    const QList<QByteArray> payloads = subscriber.payloads(readingTopic);
    EXPECT_EQ(payloads[0],
        QByteArray(R"({"no":1,"time":"2026-12-10T14:03:07.250+01:00","acdc":"DC","value":1.234,)"
                   R"("text":"1,234","unit":"kΩ","auto":"AUTO","verdict":"Pass","run":"run-7f3a"})"));
    EXPECT_EQ(payloads[1], ReadingJson::object(overload, QStringLiteral("run-7f3a")));
    EXPECT_TRUE(payloads[1].contains(R"("value":null)"));
    EXPECT_EQ(subscriber.payloads(statusTopic), QList<QByteArray> { "online" });
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows.storedCursor() == 3; }, 5000)) << "acknowledged rows";
    EXPECT_TRUE(publisher->status().online);

    // Rows logged later follow at once.
    rows.append(QStringLiteral("run-7f3a"), readingNow(4));
    publisher->rowsAdded();
    EXPECT_TRUE(QTest::qWaitFor([&] { return subscriber.payloads(readingTopic).size() == 4; }, 5000));

    // A clean stop says "offline", and a consumer that comes later finds it
    // kept. The stop hands the goodbye to the network thread, which sends it
    // at once.
    QElapsedTimer stopping;
    stopping.start();
    publisher.reset();
    EXPECT_LT(stopping.elapsed(), 150);
    EXPECT_TRUE(QTest::qWaitFor([&] { return subscriber.payloads(statusTopic).size() == 2; }, 5000));
    EXPECT_EQ(subscriber.payloads(statusTopic).value(1), QByteArray("offline"));
    BrokerSubscriber late(broker.port(), QString::fromUtf8(statusTopic));
    ASSERT_TRUE(late.waitFor([](const auto& messages) { return !messages.isEmpty(); }, 5000));
    EXPECT_EQ(late.messages().front().payload, QByteArray("offline"));
    EXPECT_TRUE(late.messages().front().retained);
}

TEST(ReadingPublisherTest, ReadingsGoOverTlsToABrokerSignedByTheGivenCa)
{
    const QString certs = testsupport::dataDir() + QStringLiteral("/mqtt/");
    MosquittoBroker broker(
        { false, {}, certs + QStringLiteral("server.crt"), certs + QStringLiteral("server.key") });
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    MemoryRowSource rows;
    rows.append(QStringLiteral("r"), readingNow(1));
    PublishSettings settings = settingsFor(broker.url());
    settings.caFile = certs + QStringLiteral("ca.crt");
    ReadingPublisher publisher(settings, rows);
    publisher.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows.storedCursor() == 1; }, 10000))
        << broker.log().toStdString();
}

// A broker that goes for ten seconds (a frozen one until it is found out)
// while rows are logged at 20 a second: stopped and started again (its
// connections closed), or frozen and woken (its connections silent, so that
// rows in flight lose their acknowledgement).
struct OutageCase {
    const char* name;
    bool frozen;
};

void PrintTo(const OutageCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadingPublisherOutageTest : public ::testing::TestWithParam<OutageCase> { };

TEST_P(ReadingPublisherOutageTest, LosesNothingAndKeepsTheOrder)
{
    const OutageCase& c = GetParam();
    // A stopped broker keeps the consumer's session, and what arrives for
    // it while it reconnects, across the restart.
    MosquittoBroker broker({ !c.frozen, {}, {}, {} });
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    BrokerSubscriber subscriber(broker.port(), QString::fromUtf8(readingTopic), QStringLiteral("consumer"));
    ASSERT_TRUE(subscriber.waitSubscribed(5000));

    MemoryRowSource rows;
    CountingSource source(rows);
    ReadingPublisher publisher(settingsFor(broker.url()), source);
    QList<BrokerNotice> notices;
    QObject::connect(&publisher, &ReadingPublisher::notice, [&](const BrokerNotice& n) { notices << n; });
    RowProducer producer(rows, 50, QStringLiteral("outage-run"));
    producer.feed(&publisher);
    publisher.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return publisher.status().online; }, 5000));
    producer.start();
    QTest::qWait(2000);

    QElapsedTimer outage;
    outage.start();
    if (c.frozen)
        broker.freeze();
    else
        broker.stop();
    const qint64 atStop = producer.produced();
    // A frozen broker is found out by the keep-alive: no answer to a ping
    // within two keep-alive periods (10 s here).
    EXPECT_TRUE(QTest::qWaitFor([&] { return !publisher.status().online; }, 15000));
    const qint64 noticedMs = outage.elapsed();
    QTest::qWait(int(std::max<qint64>(0, 10000 - outage.elapsed())));
    const qint64 duringOutage = producer.produced() - atStop;
    if (c.frozen)
        broker.thaw();
    else
        ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    QElapsedTimer sinceBack;
    sinceBack.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return publisher.status().online; }, 10000));
    const qint64 reconnectMs = sinceBack.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows.storedCursor() == producer.produced(); }, 20000));
    const qint64 drainedMs = sinceBack.elapsed();
    QTest::qWait(2000);
    producer.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows.storedCursor() == producer.produced(); }, 5000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tallyOf(subscriber).summary().unique == producer.produced(); }, 20000));

    const ReadingTally::Summary summary = tallyOf(subscriber).summary();
    EXPECT_EQ(summary.unique, producer.produced());
    EXPECT_EQ(summary.missing, 0);
    EXPECT_EQ(summary.outOfOrder, 0);
    EXPECT_EQ(summary.unreadable, 0);
    // Duplicates only as QoS 1 allows: the broker got a row twice only when
    // the publisher sent it again, its acknowledgement lost with the
    // connection; the consumer may get more from the broker's own resends.
    const QSet<qint64> resent = source.resent();
    const qsizetype received
        = broker.publishesReceived(QStringLiteral("bm5082-bench1-"), QString::fromUtf8(readingTopic));
    EXPECT_GE(received, producer.produced());
    EXPECT_LE(received - producer.produced(), resent.size())
        << "the broker got a row twice that was not sent again";
    EXPECT_LE(summary.duplicates,
        received - producer.produced() + broker.redeliveriesTo(QStringLiteral("consumer")));
    EXPECT_EQ(publisher.status().resent, quint64(resent.size()));
    if (c.frozen) {
        EXPECT_GT(resent.size(), 0) << "rows in flight when the broker froze go again";
    }
    // One notice for the outage, one when the broker is back.
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[0].kind, BrokerNotice::Kind::Lost);
    EXPECT_EQ(notices[1].kind, BrokerNotice::Kind::Back);
    EXPECT_LT(producer.meter.longestWaitMs(), 5.0);

    std::cout << "[ figures  ] " << c.name << " for 10 s at 20 rows/s: rows " << producer.produced()
              << ", during the outage " << duringOutage << ", received by the broker " << received
              << ", resent " << resent.size() << ", received by the consumer " << summary.received
              << ", duplicates there " << summary.duplicates << ", missing " << summary.missing
              << ", out of order " << summary.outOfOrder << ", outage noticed after " << noticedMs
              << " ms, reconnected " << reconnectMs << " ms and backlog drained " << drainedMs
              << " ms after the broker came back, longest call " << producer.meter.longestMs() << " ms"
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Outages, ReadingPublisherOutageTest,
    ::testing::Values(OutageCase { "BrokerStoppedAndStarted", false }, OutageCase { "BrokerFrozen", true }),
    [](const ::testing::TestParamInfo<OutageCase>& info) { return std::string(info.param.name); });

TEST(ReadingPublisherTest, ARestartDuringAnOutagePublishesTheBacklogFromTheCursor)
{
    MosquittoBroker broker({ true, {}, {}, {} });
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    BrokerSubscriber subscriber(broker.port(), QString::fromUtf8(readingTopic), QStringLiteral("consumer"));
    ASSERT_TRUE(subscriber.waitSubscribed(5000));

    MemoryRowSource rows; // stands for the journal, which outlives the program
    CountingSource firstRunReads(rows);
    for (int no = 1; no <= 20; ++no)
        rows.append(QStringLiteral("run-a"), readingNow(no));
    {
        ReadingPublisher publisher(settingsFor(broker.url()), firstRunReads);
        publisher.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows.storedCursor() == 20; }, 10000));
        broker.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !publisher.status().online; }, 5000));
        for (int no = 21; no <= 60; ++no) {
            rows.append(QStringLiteral("run-a"), readingNow(no));
            publisher.rowsAdded();
        }
    } // the program ends during the outage
    EXPECT_EQ(rows.storedCursor(), 20);

    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    CountingSource secondRunReads(rows);
    ReadingPublisher restarted(settingsFor(broker.url()), secondRunReads);
    restarted.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows.storedCursor() == 60; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tallyOf(subscriber).summary().unique == 60; }, 15000));
    const ReadingTally tally = tallyOf(subscriber);
    EXPECT_EQ(tally.summary().missing, 0);
    // Each row reached the broker once: the restarted program began after
    // the cursor. The consumer may get the broker's own resends.
    EXPECT_EQ(
        broker.publishesReceived(QStringLiteral("bm5082-bench1-"), QString::fromUtf8(readingTopic)), 60);
    EXPECT_LE(tally.summary().duplicates, broker.redeliveriesTo(QStringLiteral("consumer")));
    const QList<qint64> order = tally.firstArrivals(QStringLiteral("run-a"));
    ASSERT_EQ(order.size(), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(order[i], i + 1);
}

struct ProblemCase {
    const char* name;
    BrokerNotice::Kind kind;
    const char* text;
    const char* caFile = "";
};

void PrintTo(const ProblemCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadingPublisherProblemTest : public ::testing::TestWithParam<ProblemCase> { };

// Each problem is told once, with its reason, while rows are logged at 20 a
// second and wait; the logging thread never waits on the network.
TEST_P(ReadingPublisherProblemTest, IsToldOnceWithoutStallingTheLogging)
{
    const ProblemCase& c = GetParam();
    const QString certs = testsupport::dataDir() + QStringLiteral("/mqtt/");
    std::unique_ptr<MosquittoBroker> broker;
    std::unique_ptr<testsupport::SilentListener> silent;
    QString url;
    QString password;
    QString caFile;
    switch (c.kind) {
    case BrokerNotice::Kind::LoginRefused:
        broker = std::make_unique<MosquittoBroker>(MosquittoBroker::Options {
            false, { { QStringLiteral("alice"), QStringLiteral("secret") } }, {}, {} });
        ASSERT_TRUE(broker->start()) << broker->log().toStdString();
        url = broker->url(QStringLiteral("lab"), QStringLiteral("alice"));
        password = QStringLiteral("hunter2");
        break;
    case BrokerNotice::Kind::NoAnswer:
        silent = std::make_unique<testsupport::SilentListener>();
        ASSERT_NE(silent->port(), 0);
        url = QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(silent->port());
        break;
    case BrokerNotice::Kind::Certificate:
        broker = std::make_unique<MosquittoBroker>(MosquittoBroker::Options {
            false, {}, certs + QStringLiteral("server.crt"), certs + QStringLiteral("server.key") });
        ASSERT_TRUE(broker->start()) << broker->log().toStdString();
        url = broker->url();
        // A CA that did not sign it, or none: the system's store.
        if (*c.caFile)
            caFile = certs + QString::fromUtf8(c.caFile);
        break;
    default:
        url = QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(testsupport::freeLocalPort());
        break;
    }

    MemoryRowSource rows;
    RowProducer producer(rows, 50, QStringLiteral("r"));
    PublishSettings settings = settingsFor(url, password);
    settings.caFile = caFile;
    std::unique_ptr<ReadingPublisher> publisher;
    producer.meter.measure([&] { publisher = std::make_unique<ReadingPublisher>(settings, rows); });
    QList<BrokerNotice> notices;
    QObject::connect(
        publisher.get(), &ReadingPublisher::notice, [&](const BrokerNotice& n) { notices << n; });
    producer.feed(publisher.get());
    producer.meter.measure([&] { publisher->start(); });
    producer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.isEmpty(); }, 5000));
    // Three seconds of logging: several more attempts, all failing alike.
    ASSERT_TRUE(QTest::qWaitFor([&] { return producer.produced() >= 60; }, 10000));

    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].kind, c.kind);
    EXPECT_TRUE(notices[0].text.contains(QString::fromUtf8(c.text))) << notices[0].text.toStdString();
    EXPECT_TRUE(notices[0].text.contains(QLatin1String("readings are kept")));
    EXPECT_FALSE(notices[0].text.contains(QLatin1String("hunter2"))) << "the notice repeats the password";
    EXPECT_FALSE(publisher->status().online);
    EXPECT_EQ(publisher->status().problem, notices[0].text.section(QLatin1String("; readings"), 0, 0));
    EXPECT_EQ(rows.storedCursor(), 0);
    EXPECT_GE(producer.meter.calls(), 60);
    EXPECT_LT(producer.meter.longestWaitMs(), 5.0) << "longest call " << producer.meter.longestMs() << " ms";
    if (silent) {
        EXPECT_GE(silent->accepted(), 2) << "it kept trying";
    }

    QElapsedTimer teardown;
    teardown.start();
    publisher.reset();
    EXPECT_LT(teardown.elapsed(), 150);
}

INSTANTIATE_TEST_SUITE_P(Problems, ReadingPublisherProblemTest,
    ::testing::Values(ProblemCase { "WrongPassword", BrokerNotice::Kind::LoginRefused,
                          "refused the login as \"alice\": not authorised" },
        ProblemCase { "BrokerThatNeverAnswers", BrokerNotice::Kind::NoAnswer,
            "accepted the connection but did not answer within 1 s" },
        ProblemCase { "NothingListening", BrokerNotice::Kind::Unreachable, "Connection refused" },
        ProblemCase { "CertificateOfAnotherCa", BrokerNotice::Kind::Certificate, "certificate verify failed",
            "other-ca.crt" },
        ProblemCase {
            "CertificateNotInTheSystemStore", BrokerNotice::Kind::Certificate, "certificate verify failed" }),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

} // namespace
