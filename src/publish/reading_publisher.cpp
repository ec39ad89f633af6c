/*
 * Publishes rows from a PublishRowSource as JSON readings through an MqttClient and stores the
 * source's cursor at the last acknowledged row. pump() is the one place rows go out. It runs on
 * new rows, on connection, on each acknowledgement and when the pace timer fires. It stops at the
 * in-flight limit, at the PublishPace allowance or when the source runs dry. A disconnect rewinds
 * sentUpTo_ so that unacknowledged rows go again.
 */
#include "publish/reading_publisher.h"

#include "base/reading_json.h"
#include "publish/publish_row_source.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// Rows read from the source at one time.
constexpr int batchRows = 64;

MqttClientSettings clientSettings(const PublishSettings& settings)
{
    MqttClientSettings out;
    out.host = settings.broker.host;
    out.port = settings.broker.port;
    out.tls = settings.broker.tls;
    out.caFile = settings.caFile;
    out.user = settings.broker.user;
    out.password = settings.password;
    // Unique per run, so two programs publishing as one meter never throw
    // each other off the broker; the meter in it helps whoever reads the
    // broker's log.
    out.clientId = QStringLiteral("bm5082-%1-%2")
                       .arg(settings.meterName.left(32))
                       .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    out.statusTopic = settings.broker.topic(settings.meterName, QStringLiteral("status")).toUtf8();
    out.keepAliveSeconds = settings.keepAliveSeconds;
    out.connectTimeoutMs = settings.connectTimeoutMs;
    out.retryFirstMs = settings.retryFirstMs;
    out.retryLongestMs = settings.retryLongestMs;
    return out;
}

} // namespace

ReadingPublisher::ReadingPublisher(const PublishSettings& settings, PublishRowSource& source, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , source_(source)
    , client_(clientSettings(settings))
    , readingTopic_(settings.broker.topic(settings.meterName, QStringLiteral("reading")).toUtf8())
    , inFlight_(source.storedCursor())
    , pace_(settings.drainRate, settings.maxInFlight)
    , sentUpTo_(inFlight_.acknowledged())
    , highWater_(sentUpTo_)
{
    qRegisterMetaType<PublishStatus>();
    qRegisterMetaType<BrokerNotice>();
    clock_.start();
    paceTimer_.setSingleShot(true);
    connect(&paceTimer_, &QTimer::timeout, this, &ReadingPublisher::pump);
    connect(&client_, &MqttClient::connected, this, &ReadingPublisher::connected);
    connect(&client_, &MqttClient::disconnected, this, &ReadingPublisher::disconnected);
    connect(&client_, &MqttClient::acknowledged, this, &ReadingPublisher::acknowledged);
    connect(&client_, &MqttClient::notice, this, &ReadingPublisher::forwardNotice);
}

ReadingPublisher::~ReadingPublisher() = default;

void ReadingPublisher::start()
{
    client_.start();
}

void ReadingPublisher::rowsAdded(int count)
{
    pace_.rowsAdded(count);
    // Set before pump() so that the source is read again even after it was last found empty.
    maybeMore_ = true;
    pump();
}

PublishStatus ReadingPublisher::status() const
{
    PublishStatus out;
    out.online = client_.isConnected();
    out.broker = settings_.broker.hostAndPort();
    out.meter = settings_.meterName;
    out.problem = out.online ? QString() : problem_;
    out.cursor = inFlight_.acknowledged();
    out.inFlight = inFlight_.size();
    out.published = published_;
    out.resent = resent_;
    return out;
}

void ReadingPublisher::connected()
{
    problem_.clear();
    // Rows logged while offline are waiting, so the source is read again.
    maybeMore_ = true;
    emit statusChanged(status());
    pump();
}

void ReadingPublisher::disconnected()
{
    // What was in flight goes again, from the first row not acknowledged.
    inFlight_.clear();
    // With cursor 10 acknowledged and rows 11 to 20 in flight, the next pump asks for rows after
    // 10 again.
    sentUpTo_ = inFlight_.acknowledged();
    paceTimer_.stop();
    emit statusChanged(status());
}

void ReadingPublisher::acknowledged(int mid)
{
    // Only an acknowledgement that moves the cursor is stored; pump() follows because it freed
    // room.
    if (const auto cursor = inFlight_.acknowledge(mid))
        source_.storeCursor(*cursor);
    pump();
}

void ReadingPublisher::forwardNotice(const BrokerNotice& told)
{
    // A Back notice is reworded and leaves problem_ as it is; connected() clears it.
    if (told.kind == BrokerNotice::Kind::Back) {
        emit notice({ told.kind,
            QStringLiteral("publishing to the MQTT broker at %1 again")
                .arg(settings_.broker.hostAndPort()) });
        return;
    }
    problem_ = told.text;
    emit notice({ told.kind, told.text + QStringLiteral("; readings are kept until they can be published") });
    emit statusChanged(status());
}

void ReadingPublisher::pump()
{
    while (maybeMore_ && client_.isConnected()) {
        const int room = settings_.maxInFlight - inFlight_.size();
        // With maxInFlight 32 and 10 in flight, room is 22; with an allowance of 5 the limit is 5.
        if (room <= 0)
            return; // an acknowledgement pumps again
        const qint64 now = clock_.elapsed();
        const int allowance = pace_.allowance(now);
        if (allowance <= 0) {
            if (!paceTimer_.isActive())
                paceTimer_.start(pace_.waitMs(now));
            return;
        }
        const int limit = std::min({ room, allowance, batchRows });
        const QList<PublishRow> rows = source_.rowsAfter(sentUpTo_, limit);
        for (const PublishRow& row : rows) {
            const auto mid = client_.publish(readingTopic_, ReadingJson::object(row.fields, row.run));
            if (!mid)
                return; // the connection is going; disconnected() follows
            inFlight_.sent(row.cursor, *mid);
            pace_.spend(1);
            ++published_;
            // A row at or below the furthest cursor ever sent went out before, so it counts as
            // resent.
            if (row.cursor <= highWater_)
                ++resent_;
            highWater_ = std::max(highWater_, row.cursor);
            sentUpTo_ = row.cursor;
        }
        // Fewer rows than asked means the source is drained until rowsAdded() or connected() sets
        // maybeMore_ again.
        if (rows.size() < limit)
            maybeMore_ = false;
    }
}
