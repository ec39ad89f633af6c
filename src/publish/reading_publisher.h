#pragma once

#include "publish/broker_notice.h"
#include "publish/in_flight_rows.h"
#include "publish/mqtt_client.h"
#include "publish/publish_pace.h"
#include "publish/publish_settings.h"
#include "publish/publish_status.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class PublishRowSource;

/**
 * Store and forward: publishes the rows of a row source to
 * <prefix>/<meter>/reading, one JSON object each (see ReadingJson), QoS 1,
 * in order from the source's stored cursor. The cursor moves, and is
 * stored, only over rows the broker acknowledged; when a connection ends,
 * the rows in flight go again on the next one, so a row reaches the broker
 * twice only when its acknowledgement was lost, and then with the same
 * "run" and "no". Rows that waited (an outage, a restart) go at most at the
 * drain rate on top of the rows being logged (see PublishPace).
 *
 * Lives on its owner's thread and never waits for the network there; the
 * source is called from that thread, a batch at a time.
 */
class ReadingPublisher : public QObject {
    Q_OBJECT
public:
    /** @p source must outlive the publisher. */
    ReadingPublisher(const PublishSettings& settings, PublishRowSource& source, QObject* parent = nullptr);
    /** Says "offline" and disconnects; rows not acknowledged stay after the cursor for the next run. */
    ~ReadingPublisher() override;

    /** Connects and starts publishing from the stored cursor. */
    void start();
    /** Tells that @p count rows were added to the source. */
    void rowsAdded(int count = 1);

    PublishStatus status() const;
    QByteArray readingTopic() const { return readingTopic_; }
    QByteArray statusTopic() const { return client_.settings().statusTopic; }

signals:
    /** The connection came up or went, or the problem changed. */
    void statusChanged(const PublishStatus& status);
    /**
     * One sentence for the user: the first problem of an outage (and any
     * later one that needs action), and that publishing goes on once the
     * broker is back.
     */
    void notice(const BrokerNotice& notice);

private:
    void connected();
    void disconnected();
    void acknowledged(int mid);
    void forwardNotice(const BrokerNotice& told);
    void pump();

    PublishSettings settings_;
    PublishRowSource& source_;
    MqttClient client_;
    QByteArray readingTopic_;
    InFlightRows inFlight_;
    PublishPace pace_;
    QTimer paceTimer_;
    QElapsedTimer clock_;
    qint64 sentUpTo_; ///< the last row handed to the client
    qint64 highWater_; ///< the last row ever handed to the client
    bool maybeMore_ = true; ///< rows may be waiting after sentUpTo_
    QString problem_;
    quint64 published_ = 0;
    quint64 resent_ = 0;
};
