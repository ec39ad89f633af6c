#include "broker_subscriber.h"

#include "publish/mosquitto_library.h"

#include <QDateTime>
#include <QTest>

#include <mosquitto.h>

namespace testsupport {

BrokerSubscriber::BrokerSubscriber(quint16 port, const QString& filter, const QString& clientId)
    : filter_(filter.toUtf8())
{
    MosquittoLibrary::ensureInitialised();
    const QByteArray id = clientId.toUtf8();
    // With no client id the library is given a null id and a clean session so it picks one; with
    // an id the clean-session flag is false, so the session persists. Passing this as user data is
    // how every callback finds its object.
    mosq_ = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), id.isEmpty(), this);
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(mosq_, &BrokerSubscriber::onConnect);
    mosquitto_subscribe_callback_set(mosq_, &BrokerSubscriber::onSubscribe);
    mosquitto_message_callback_set(mosq_, &BrokerSubscriber::onMessage);
    // A fixed one-second reconnect delay without exponential backoff, so after a broker restart
    // the client is back within about a second.
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect_async(mosq_, "127.0.0.1", port, 60);
    // From here on the callbacks run on the library's thread, which is why messages_ and
    // subscriptions_ are guarded by mutex_.
    mosquitto_loop_start(mosq_);
}

BrokerSubscriber::~BrokerSubscriber()
{
    // The thread may be between reconnection attempts to a stopped broker,
    // where a disconnect does not reach it: it is cancelled.
    mosquitto_disconnect(mosq_);
    // Passing true stops the thread even if the disconnect above could not reach a stopped broker.
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
}

void BrokerSubscriber::onConnect(mosquitto* mosq, void* data, int rc)
{
    auto* self = static_cast<BrokerSubscriber*>(data);
    // Subscribes on every successful connect, reconnects included, so the filter is in place again
    // after a broker restart; a failed connect is left to the library's reconnect loop.
    if (rc == 0)
        mosquitto_subscribe(mosq, nullptr, self->filter_.constData(), 1);
}

void BrokerSubscriber::onSubscribe(mosquitto*, void* data, int, int, const int*)
{
    auto* self = static_cast<BrokerSubscriber*>(data);
    const std::lock_guard lock(self->mutex_);
    // Counts acknowledgements rather than setting a flag, so waitSubscribed() succeeds from the
    // first one on.
    ++self->subscriptions_;
}

void BrokerSubscriber::onMessage(mosquitto*, void* data, const struct mosquitto_message* message)
{
    auto* self = static_cast<BrokerSubscriber*>(data);
    // Topic and payload are copied because the library's message does not outlive the callback;
    // the timestamp is taken before the lock is acquired.
    Message copy { QByteArray(message->topic),
        QByteArray(static_cast<const char*>(message->payload), message->payloadlen), message->retain,
        QDateTime::currentMSecsSinceEpoch() };
    const std::lock_guard lock(self->mutex_);
    self->messages_.append(std::move(copy));
}

bool BrokerSubscriber::waitSubscribed(int ms)
{
    return QTest::qWaitFor(
        [this] {
            const std::lock_guard lock(mutex_);
            return subscriptions_ > 0;
        },
        ms);
}

bool BrokerSubscriber::waitFor(const std::function<bool(const QList<Message>&)>& done, int ms)
{
    // done() gets a snapshot copy, so it runs without holding the mutex while the network thread
    // keeps appending.
    return QTest::qWaitFor([&] { return done(messages()); }, ms);
}

QList<BrokerSubscriber::Message> BrokerSubscriber::messages() const
{
    const std::lock_guard lock(mutex_);
    return messages_;
}

QList<QByteArray> BrokerSubscriber::payloads(const QByteArray& topic) const
{
    QList<QByteArray> out;
    for (const Message& message : messages())
        if (message.topic == topic)
            out.append(message.payload);
    return out;
}

} // namespace testsupport
