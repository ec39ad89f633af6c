#pragma once

#include "publish/broker_notice.h"
#include "publish/broker_notice_filter.h"
#include "publish/mqtt_client_settings.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>

class MqttConnectionWorker;
struct MqttClientEvent;

/**
 * A publishing MQTT client over libmosquitto for the thread that owns it
 * (the window's or the logger's): it connects on a network thread of its
 * own, keeps a retained "online"/"offline" status with "offline" as the
 * last will, and reconnects after every failure, waiting longer each time
 * up to the longest wait. No call waits for the network.
 *
 * Signals come on the owner's thread. A broker that stays away gives one
 * notice, not one per attempt (see BrokerNoticeFilter).
 */
class MqttClient : public QObject {
    Q_OBJECT
public:
    explicit MqttClient(MqttClientSettings settings, QObject* parent = nullptr);
    /** Says "offline" and disconnects when connected; see MqttConnectionWorker::stop(). */
    ~MqttClient() override;

    /** Starts connecting. */
    void start();
    /** Whether a connection is up, as far as this thread has heard. */
    bool isConnected() const { return connection_ != 0; }
    /** The last problem, cleared when a connection is accepted. */
    std::optional<BrokerNotice> problem() const { return problem_; }
    const MqttClientSettings& settings() const { return settings_; }

    /**
     * Queues a QoS 1 message and returns its message id, which
     * acknowledged() gives back when the broker has it; nothing when no
     * connection is up. Returns at once.
     */
    std::optional<int> publish(const QByteArray& topic, const QByteArray& payload, bool retain = false);

signals:
    /** The broker accepted a connection; "online" is on its way. */
    void connected();
    /** The connection that was up ended; messages not acknowledged yet will not be. */
    void disconnected();
    /** The broker acknowledged message @p mid of the connection that is up. */
    void acknowledged(int mid);
    /** A problem the user is to be told about, or that the broker is back after one. */
    void notice(const BrokerNotice& notice);

private:
    void handle(const MqttClientEvent& event);

    const MqttClientSettings settings_;
    std::unique_ptr<MqttConnectionWorker> worker_;
    BrokerNoticeFilter filter_;
    quint64 connection_ = 0;
    std::optional<BrokerNotice> problem_;
};
