// A publishing program killed with SIGKILL leaves "offline" on its status
// topic: the broker publishes the connection's last will.
#include "support/broker_subscriber.h"
#include "support/mosquitto_broker.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(LastWillTest, AKilledPublisherIsSeenOffline)
{
    testsupport::MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    // The subscriber on lab/# is in place before the helper starts, so it sees the first "online"
    // status as well as the later will.
    testsupport::BrokerSubscriber subscriber(broker.port(), QStringLiteral("lab/#"));
    ASSERT_TRUE(subscriber.waitSubscribed(5000));

    QProcess helper;
    helper.start(
        QCoreApplication::applicationDirPath() + QStringLiteral("/publish_helper"), { broker.url() });
    ASSERT_TRUE(helper.waitForStarted(5000)) << helper.errorString().toStdString();
    // The helper writes one line on stdout once it is publishing; on a timeout, its stderr and the
    // broker log are printed to show why.
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper.canReadLine(); }, 10000))
        << helper.readAllStandardError().toStdString() << broker.log().toStdString();
    EXPECT_EQ(helper.readLine().trimmed(), QByteArray("online"));
    // Three readings show the connection is live and steady before the kill.
    ASSERT_TRUE(QTest::qWaitFor([&] { return subscriber.payloads("lab/bench1/reading").size() >= 3; }, 5000));
    EXPECT_EQ(subscriber.payloads("lab/bench1/status"), QList<QByteArray> { "online" });

    helper.kill(); // SIGKILL: no goodbye of any kind
    ASSERT_TRUE(helper.waitForFinished(5000));
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
    // A second status payload can only come from the broker, since the helper died without sending
    // anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return subscriber.payloads("lab/bench1/status").size() == 2; }, 5000))
        << broker.log().toStdString();
    EXPECT_EQ(subscriber.payloads("lab/bench1/status").value(1), QByteArray("offline"));

    // A subscriber that arrives after the kill still gets "offline", flagged retained, so the will
    // is kept on the broker for newcomers.
    testsupport::BrokerSubscriber late(broker.port(), QStringLiteral("lab/bench1/status"));
    ASSERT_TRUE(late.waitFor([](const auto& messages) { return !messages.isEmpty(); }, 5000));
    EXPECT_EQ(late.messages().front().payload, QByteArray("offline"));
    EXPECT_TRUE(late.messages().front().retained);
}

} // namespace
