// The publisher's bookkeeping without a broker: which rows count as
// delivered, how fast a backlog goes, which problems are told, how long to
// wait before connecting again and what each failure is called.
#include "publish/broker_notice_filter.h"
#include "publish/in_flight_rows.h"
#include "publish/memory_row_source.h"
#include "publish/mqtt_failure.h"
#include "publish/publish_pace.h"
#include "publish/retry_schedule.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <mosquitto.h>

namespace {

TEST(InFlightRowsTest, TheCursorMovesOnlyOverAnUnbrokenRunOfAcknowledgedRows)
{
    // Each step acknowledges message mid; moved is the cursor acknowledge() is expected to report,
    // left empty when the cursor must stay where it is.
    struct Step {
        int mid;
        std::optional<qint64> moved;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        qint64 finalCursor;
        // Rows still held, including ones acknowledged but waiting behind an unacknowledged
        // earlier row.
        int left;
    };
    // Rows 11..14 went out as messages 1..4, after cursor 10.
    const Case cases[] = {
        { "in order", { { 1, 11 }, { 2, 12 }, { 3, 13 }, { 4, 14 } }, 14, 0 },
        { "newest first", { { 4, {} }, { 3, {} }, { 2, {} }, { 1, 14 } }, 14, 0 },
        { "a gap holds the cursor", { { 1, 11 }, { 3, {} }, { 4, {} } }, 11, 3 },
        { "the gap filled", { { 2, {} }, { 1, 12 }, { 4, {} }, { 3, 14 } }, 14, 0 },
        { "a stranger and a repeat change nothing", { { 99, {} }, { 1, 11 }, { 1, {} } }, 11, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InFlightRows rows(10);
        for (int i = 1; i <= 4; ++i)
            rows.sent(10 + i, i);
        for (const Step& step : c.steps)
            EXPECT_EQ(rows.acknowledge(step.mid), step.moved) << "message " << step.mid;
        EXPECT_EQ(rows.acknowledged(), c.finalCursor);
        EXPECT_EQ(rows.size(), c.left);
    }
}

TEST(InFlightRowsTest, ClearingKeepsTheCursorForTheResend)
{
    InFlightRows rows(10);
    rows.sent(11, 1);
    rows.sent(12, 2);
    rows.acknowledge(1);
    rows.clear();
    // clear() drops only the rows in flight: row 11 was acknowledged, so the cursor stays at 11
    // and row 12 is left to be sent again.
    EXPECT_EQ(rows.acknowledged(), 11);
    EXPECT_EQ(rows.size(), 0);
    // The next connection numbers its messages from 1 again.
    rows.sent(12, 1);
    // Row 12 sent again as message 1 moves the cursor from 11 to 12.
    EXPECT_EQ(rows.acknowledge(1), 12);
}

TEST(PublishPaceTest, NewRowsGoAtOnceAndABacklogAtTheDrainRate)
{
    PublishPace pace(100, 32);
    qint64 now = 1000;
    // A backlog alone: the burst of a tenth of a second, then one row per 10 ms.
    EXPECT_EQ(pace.allowance(now), 10);
    pace.spend(10);
    EXPECT_EQ(pace.allowance(now), 0);
    EXPECT_EQ(pace.waitMs(now), 10);
    now += 50;
    // 50 ms at 100 rows a second earns 5 rows.
    EXPECT_EQ(pace.allowance(now), 5);
    pace.spend(5);
    // Rows being logged are not held back by the backlog.
    pace.rowsAdded(3);
    // The backlog allowance is spent, yet the 3 newly logged rows are allowed at once.
    EXPECT_EQ(pace.allowance(now), 3);
    pace.spend(3);
    EXPECT_EQ(pace.allowance(now), 0);
    // Over a second, a backlog gets the drain rate on top of the live rows.
    int sent = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        ++now;
        if (ms % 50 == 0)
            pace.rowsAdded(1);
        const int allowed = pace.allowance(now);
        pace.spend(allowed);
        sent += allowed;
    }
    // One live row every 50 ms over 1000 ms is 20 rows, on top of the 100-row drain, with 2 rows
    // of slack for rounding at the edges.
    EXPECT_NEAR(sent, 100 + 20, 2);
}

TEST(PublishPaceTest, RowsLoggedDuringAnOutageDoNotBecomeABurst)
{
    PublishPace pace(100, 32);
    pace.rowsAdded(10000);
    // Of 10000 rows added, only 32 count as live, plus the 10-row backlog burst, giving 42.
    EXPECT_EQ(pace.allowance(0), 32 + 10);
}

TEST(BrokerNoticeFilterTest, TellsAnOutageOnceAndEachNewRefusal)
{
    using Kind = BrokerNotice::Kind;
    const BrokerNotice refused { Kind::Unreachable, QStringLiteral("cannot reach: Connection refused") };
    const BrokerNotice silent { Kind::NoAnswer, QStringLiteral("did not answer") };
    const BrokerNotice lost { Kind::Lost, QStringLiteral("lost") };
    const BrokerNotice login { Kind::LoginRefused, QStringLiteral("refused the login") };
    const BrokerNotice certificate { Kind::Certificate, QStringLiteral("not trusted") };

    BrokerNoticeFilter filter;
    // Connecting with no earlier problem returns false, since there is nothing to report as
    // restored.
    EXPECT_FALSE(filter.tellConnected()) << "a first connection is no comeback";
    EXPECT_TRUE(filter.tellProblem(lost));
    // Lost, Unreachable and NoAnswer here belong to one outage, so only the first of them is told.
    EXPECT_FALSE(filter.tellProblem(refused)) << "the same outage";
    EXPECT_FALSE(filter.tellProblem(silent)) << "the same outage";
    EXPECT_FALSE(filter.tellProblem(refused));
    // A login refusal is told even in the middle of an outage; the same refusal again is not.
    EXPECT_TRUE(filter.tellProblem(login)) << "a refusal needs action";
    EXPECT_FALSE(filter.tellProblem(login)) << "told already";
    EXPECT_TRUE(filter.tellProblem(certificate));
    // After the certificate refusal, Unreachable counts as a new problem and is told again.
    EXPECT_TRUE(filter.tellProblem(refused)) << "after a refusal, the broker going away is news";
    EXPECT_TRUE(filter.tellConnected());
    EXPECT_FALSE(filter.tellConnected());
    EXPECT_TRUE(filter.tellProblem(refused)) << "a new outage";
}

TEST(RetryScheduleTest, DoublesUpToTheLongestWaitAndStartsOverAfterAConnection)
{
    RetrySchedule retry(1000, 30000);
    const int expected[] = { 1000, 2000, 4000, 8000, 16000, 30000, 30000 };
    // Each wait doubles from 1000 and is capped at 30000, so 16000 leads to 30000 rather than
    // 32000; the check allows the value to fall up to a tenth below that step.
    for (const int wait : expected) {
        const int next = retry.next();
        EXPECT_LE(next, wait);
        EXPECT_GE(next, wait - wait / 10);
    }
    retry.reset();
    // After reset() the schedule starts again at 1000, less at most a tenth, so at least 900.
    EXPECT_GE(retry.next(), 900);
}

TEST(MqttFailureTest, NamesTheBrokerAndTheReason)
{
    using Kind = BrokerNotice::Kind;
    struct Case {
        const char* name;
        void (*set)(MqttFailure&);
        Kind kind;
        const char* text;
    };
    const Case cases[] = {
        { "connection refused",
            [](MqttFailure& f) {
                f.rc = MOSQ_ERR_ERRNO;
                f.sysErrno = ECONNREFUSED;
            },
            Kind::Unreachable, "cannot reach the MQTT broker at b:1883: Connection refused" },
        { "no route",
            [](MqttFailure& f) {
                f.rc = MOSQ_ERR_ERRNO;
                f.sysErrno = EHOSTUNREACH;
            },
            Kind::Unreachable, "cannot reach the MQTT broker at b:1883: No route to host" },
        { "unknown host", [](MqttFailure& f) { f.rc = MOSQ_ERR_EAI; }, Kind::Unreachable,
            "cannot find the host name of the MQTT broker at b:1883" },
        { "wrong password",
            [](MqttFailure& f) {
                f.rc = MOSQ_ERR_CONN_REFUSED;
                f.refusal = 5;
            },
            Kind::LoginRefused, "the MQTT broker at b:1883 refused the login as \"alice\": not authorised" },
        { "bad user or password",
            [](MqttFailure& f) {
                f.rc = MOSQ_ERR_CONN_REFUSED;
                f.refusal = 4;
            },
            Kind::LoginRefused, "refused the login as \"alice\": wrong user name or password" },
        { "silent after TCP",
            [](MqttFailure& f) {
                f.timedOut = true;
                f.tcpConnected = true;
                f.timeoutSeconds = 10;
            },
            Kind::NoAnswer,
            "the MQTT broker at b:1883 accepted the connection but did not answer within 10 s" },
        { "silent before TCP",
            [](MqttFailure& f) {
                f.timedOut = true;
                f.timeoutSeconds = 10;
            },
            Kind::Unreachable, "cannot reach the MQTT broker at b:1883: no answer within 10 s" },
        { "keepalive before the answer", [](MqttFailure& f) { f.rc = MOSQ_ERR_KEEPALIVE; }, Kind::NoAnswer,
            "accepted the connection but did not answer" },
        { "keepalive once connected",
            [](MqttFailure& f) {
                f.rc = MOSQ_ERR_KEEPALIVE;
                // accepted turns a keepalive failure from NoAnswer into Lost, and the same holds
                // for the reset and the closed cases below it.
                f.accepted = true;
            },
            Kind::Lost, "lost the connection to the MQTT broker at b:1883: it stopped answering" },
        { "reset once connected",
            [](MqttFailure& f) {
                f.rc = MOSQ_ERR_ERRNO;
                f.sysErrno = ECONNRESET;
                f.accepted = true;
            },
            Kind::Lost, "lost the connection to the MQTT broker at b:1883: Connection reset by peer" },
        { "closed once connected",
            [](MqttFailure& f) {
                f.rc = MOSQ_ERR_CONN_LOST;
                f.accepted = true;
            },
            Kind::Lost, "the connection was closed" },
        { "closed without an answer", [](MqttFailure& f) { f.rc = MOSQ_ERR_ERRNO; }, Kind::Unreachable,
            "closed the connection without answering" },
        { "untrusted certificate",
            [](MqttFailure& f) {
                f.rc = MOSQ_ERR_TLS;
                f.sslError = QStringLiteral(
                    "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed");
            },
            Kind::Certificate,
            "the MQTT broker at b:1883 presented a certificate that is not trusted here (certificate verify "
            "failed)" },
        { "TLS to a plain port",
            [](MqttFailure& f) {
                f.rc = MOSQ_ERR_TLS;
                f.sslError = QStringLiteral(
                    "OpenSSL Error[0]: error:0A000126:SSL routines::unexpected eof while reading");
            },
            Kind::Tls,
            "the TLS handshake with the MQTT broker at b:1883 failed (unexpected eof while reading)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MqttFailure failure;
        c.set(failure);
        const BrokerNotice notice = failure.describe(QStringLiteral("b:1883"), QStringLiteral("alice"));
        EXPECT_EQ(notice.kind, c.kind);
        // Only a substring is checked, so several expected texts give just the distinctive part of
        // the message.
        EXPECT_TRUE(notice.text.contains(QString::fromUtf8(c.text))) << notice.text.toStdString();
    }
    MqttFailure anonymous;
    anonymous.rc = MOSQ_ERR_CONN_REFUSED;
    anonymous.refusal = 5;
    // With an empty user name the refusal text says "without a user name" instead of quoting a
    // name.
    EXPECT_TRUE(
        anonymous.describe(QStringLiteral("b:1883"), {}).text.contains(QLatin1String("without a user name")));
}

TEST(MemoryRowSourceTest, HandsOutRowsAfterACursorInOrder)
{
    MemoryRowSource source;
    for (int no = 1; no <= 5; ++no) {
        ReadingFields fields;
        fields.no = no;
        source.append(QStringLiteral("r"), fields);
    }
    const auto cursors = [](const QList<PublishRow>& rows) {
        QList<qint64> out;
        for (const PublishRow& row : rows)
            out << row.cursor;
        return out;
    };
    // Appends get cursors 1 to 5 in order, and the limit caps the count at 2.
    EXPECT_EQ(cursors(source.rowsAfter(0, 2)), (QList<qint64> { 1, 2 }));
    EXPECT_EQ(cursors(source.rowsAfter(3, 10)), (QList<qint64> { 4, 5 }));
    // After the last cursor there is nothing left, and a limit of 0 returns nothing even though
    // rows remain.
    EXPECT_TRUE(source.rowsAfter(5, 10).isEmpty());
    EXPECT_TRUE(source.rowsAfter(2, 0).isEmpty());
    EXPECT_EQ(source.rowsAfter(1, 1).front().fields.no, 2);
}

} // namespace
