#pragma once

#include "publish/mqtt_client_event.h"
#include "publish/mqtt_client_settings.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>
#include <thread>

/**
 * The network side of MqttClient: a thread of its own that connects with
 * libmosquitto, runs its network loop, waits between attempts and tells the
 * owner what happened through event(), a queued signal. Every attempt gets
 * a fresh libmosquitto client, so nothing of a failed connection (a queued
 * message, a half-done handshake) leaks into the next one.
 *
 * The owner's thread only ever takes a mutex for as long as it takes to
 * copy a pointer, and calls libmosquitto functions that queue a packet and
 * return: it never waits for the network. The thread keeps what it works on
 * in a state it shares, so that a stop never has to wait for it.
 */
class MqttConnectionWorker : public QObject {
    Q_OBJECT
public:
    explicit MqttConnectionWorker(MqttClientSettings settings);
    /** Stops the thread (see stop()). */
    ~MqttConnectionWorker() override;

    /** Starts the thread, which connects at once and again after every failure. */
    void start();
    /**
     * Queues "offline" and a disconnect when connected and tells the thread
     * to end. Waits a tenth of a second at most: a thread that has not ended
     * by then (a host name lookup, a goodbye stuck in a full socket) is left
     * to end by itself, and emits nothing more.
     */
    void stop();

    /**
     * Queues a QoS 1 message on connection @p connection and returns its
     * message id; nothing when that connection is no longer up.
     */
    std::optional<int> publish(
        quint64 connection, const QByteArray& topic, const QByteArray& payload, bool retain);

signals:
    /** Emitted on the worker's thread; connect it queued. */
    void event(const MqttClientEvent& event);

private:
    struct Shared;
    struct Attempt;

    static void run(const std::shared_ptr<Shared>& shared);
    static bool connectOnce(Shared& shared, quint64 id);
    static bool configure(Shared& shared, Attempt& attempt);
    static void tell(Shared& shared, const MqttClientEvent& event);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
