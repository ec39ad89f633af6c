#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>

struct mosquitto;
struct mosquitto_message;

namespace testsupport {

/**
 * A subscriber that collects what a test broker delivers, with the time of
 * arrival: plain libmosquitto with its own network thread, so that it
 * checks the publisher from outside. It reconnects by itself after the
 * broker was stopped and started again.
 */
class BrokerSubscriber {
public:
    struct Message {
        QByteArray topic;
        QByteArray payload;
        bool retained = false;
        qint64 arrivedMs = 0; ///< milliseconds since the epoch
    };

    /**
     * Subscribes with QoS 1 to @p filter on 127.0.0.1:@p port. With a
     * @p clientId the session is persistent: a broker that keeps sessions
     * holds the messages for it while it is away.
     */
    BrokerSubscriber(quint16 port, const QString& filter, const QString& clientId = {});
    ~BrokerSubscriber();
    BrokerSubscriber(const BrokerSubscriber&) = delete;
    BrokerSubscriber& operator=(const BrokerSubscriber&) = delete;

    /** Waits (running the caller's event loop) until the subscription is in place. */
    bool waitSubscribed(int ms);
    /** Waits (running the caller's event loop) until @p done holds for the messages so far. */
    bool waitFor(const std::function<bool(const QList<Message>&)>& done, int ms);

    QList<Message> messages() const;
    /** The payloads of the messages on @p topic, in order of arrival. */
    QList<QByteArray> payloads(const QByteArray& topic) const;

private:
    static void onConnect(mosquitto* mosq, void* data, int rc);
    static void onSubscribe(mosquitto* mosq, void* data, int mid, int count, const int* granted);
    static void onMessage(mosquitto* mosq, void* data, const mosquitto_message* message);

    QByteArray filter_;
    mosquitto* mosq_ = nullptr;
    mutable std::mutex mutex_;
    QList<Message> messages_; // guarded by mutex_
    int subscriptions_ = 0; // guarded by mutex_
};

} // namespace testsupport
