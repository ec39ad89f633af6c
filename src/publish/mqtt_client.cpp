/*
 * Worker events arrive queued on this object's thread. handle() keeps the live connection id, the
 * last problem and the notice filter. publish() reaches the worker only while a connection id is
 * set, and acknowledgements from any other connection are dropped.
 */
#include "publish/mqtt_client.h"

#include "publish/mqtt_client_event.h"
#include "publish/mqtt_connection_worker.h"

MqttClient::MqttClient(MqttClientSettings settings, QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , worker_(std::make_unique<MqttConnectionWorker>(settings_))
{
    qRegisterMetaType<MqttClientEvent>();
    qRegisterMetaType<BrokerNotice>();
    // Queued, so handle() runs on this object's thread; the registrations above let both types
    // travel in a queued signal.
    connect(worker_.get(), &MqttConnectionWorker::event, this, &MqttClient::handle, Qt::QueuedConnection);
}

MqttClient::~MqttClient()
{
    worker_->stop();
}

void MqttClient::start()
{
    worker_->start();
}

std::optional<int> MqttClient::publish(const QByteArray& topic, const QByteArray& payload, bool retain)
{
    // Zero means no live connection; nullopt tells the caller that nothing was sent.
    if (connection_ == 0)
        return std::nullopt;
    return worker_->publish(connection_, topic, payload, retain);
}

void MqttClient::handle(const MqttClientEvent& event)
{
    switch (event.kind) {
    case MqttClientEvent::Kind::Connected:
        connection_ = event.connection;
        problem_.reset();
        if (filter_.tellConnected())
            emit notice({ BrokerNotice::Kind::Back,
                QStringLiteral("connected to the MQTT broker at %1 again").arg(settings_.hostAndPort()) });
        emit connected();
        break;
    case MqttClientEvent::Kind::Ended: {
        // An Ended for an older connection leaves connection_ alone and emits no disconnected().
        // Its problem is still recorded and passed through the filter.
        const bool wasUp = connection_ == event.connection;
        if (wasUp)
            connection_ = 0;
        problem_ = event.problem;
        if (filter_.tellProblem(event.problem))
            emit notice(event.problem);
        if (wasUp)
            emit disconnected();
        break;
    }
    case MqttClientEvent::Kind::Acknowledged:
        // Acknowledgements from an ended connection are dropped, since the rows in flight on it go
        // again.
        if (event.connection == connection_)
            emit acknowledged(event.mid);
        break;
    }
}
