#include "publish/mqtt_connection_worker.h"

#include "publish/mosquitto_library.h"
#include "publish/mqtt_failure.h"
#include "publish/retry_schedule.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mosquitto.h>
#include <mutex>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;
using Handle = std::shared_ptr<mosquitto>;

constexpr QByteArrayView online = "online";
constexpr QByteArrayView offline = "offline";
// How long one turn of the network loop may sleep when nothing wakes it.
constexpr int loopMs = 100;
// How long the thread lets the goodbye ("offline", DISCONNECT) take.
constexpr auto goodbyeTime = std::chrono::milliseconds(300);
// How long stop() waits for the thread before leaving it to end alone.
constexpr auto stopWait = std::chrono::milliseconds(100);

// Whether the TCP connection of @p mosq was made (the peer is known).
bool peerConnected(mosquitto* mosq)
{
    const int fd = mosquitto_socket(mosq);
    if (fd < 0)
        return false;
    sockaddr_storage peer {};
    socklen_t size = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

} // namespace

/** What the owner and the thread share; the thread holds it until it ends. */
struct MqttConnectionWorker::Shared {
    explicit Shared(MqttClientSettings s)
        : settings(std::move(s))
    {
    }

    const MqttClientSettings settings;
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex:
    MqttConnectionWorker* emitter = nullptr; ///< null once stopped: nothing is told any more
    bool stopping = false;
    bool finished = false;
    quint64 currentId = 0;
    Handle current; ///< the accepted connection, if any
    Handle attempting; ///< the client of the attempt under way, for stop() to wake

    bool isStopping()
    {
        const std::lock_guard lock(mutex);
        return stopping;
    }
    /** Waits @p ms or until stopped; false when stopped. */
    bool waitUnlessStopping(int ms)
    {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }
};

/** What the callbacks of one connection attempt share with the loop running it. */
struct MqttConnectionWorker::Attempt {
    Shared* shared = nullptr;
    quint64 id = 0;
    Handle handle;
    bool accepted = false;
    int refusal = 0;
    QString sslError;
};

MqttConnectionWorker::MqttConnectionWorker(MqttClientSettings settings)
    : shared_(std::make_shared<Shared>(std::move(settings)))
{
    MosquittoLibrary::ensureInitialised();
}

MqttConnectionWorker::~MqttConnectionWorker()
{
    stop();
}

void MqttConnectionWorker::start()
{
    if (thread_.joinable())
        return;
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->stopping)
            return;
        shared_->emitter = this;
    }
    thread_ = std::thread(&MqttConnectionWorker::run, shared_);
}

void MqttConnectionWorker::stop()
{
    if (!thread_.joinable())
        return;
    Handle current;
    Handle attempting;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->emitter = nullptr;
        current = shared_->current;
        attempting = shared_->attempting;
    }
    shared_->wake.notify_all();
    // These only queue a packet, which also wakes the network loop: the
    // thread sends them and finds the socket closed, or gives up after
    // goodbyeTime.
    if (current) {
        const QByteArray& topic = shared_->settings.statusTopic;
        if (!topic.isEmpty())
            mosquitto_publish(
                current.get(), nullptr, topic.constData(), int(offline.size()), offline.data(), 1, true);
        mosquitto_disconnect(current.get());
    } else if (attempting) {
        mosquitto_disconnect(attempting.get());
    }
    current.reset();
    attempting.reset();
    bool finished = false;
    {
        std::unique_lock lock(shared_->mutex);
        finished = shared_->wake.wait_for(lock, stopWait, [this] { return shared_->finished; });
    }
    if (finished)
        thread_.join();
    else
        thread_.detach();
}

std::optional<int> MqttConnectionWorker::publish(
    quint64 connection, const QByteArray& topic, const QByteArray& payload, bool retain)
{
    Handle handle;
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->currentId != connection || !shared_->current)
            return std::nullopt;
        handle = shared_->current;
    }
    int mid = 0;
    const int rc = mosquitto_publish(
        handle.get(), &mid, topic.constData(), int(payload.size()), payload.constData(), 1, retain);
    if (rc != MOSQ_ERR_SUCCESS)
        return std::nullopt;
    return mid;
}

void MqttConnectionWorker::tell(Shared& shared, const MqttClientEvent& event)
{
    // Under the mutex, so that stop() cannot let the emitter go meanwhile;
    // a queued emit only posts an event.
    const std::lock_guard lock(shared.mutex);
    if (shared.emitter)
        emit shared.emitter->event(event);
}

void MqttConnectionWorker::run(const std::shared_ptr<Shared>& shared)
{
    const MqttClientSettings& settings = shared->settings;
    RetrySchedule retry(settings.retryFirstMs, settings.retryLongestMs);
    quint64 id = 0;
    while (!shared->isStopping()) {
        if (connectOnce(*shared, ++id))
            retry.reset();
        if (!shared->waitUnlessStopping(retry.next()))
            break;
    }
    {
        const std::lock_guard lock(shared->mutex);
        shared->finished = true;
    }
    shared->wake.notify_all();
}

bool MqttConnectionWorker::configure(Shared& shared, Attempt& attempt)
{
    const MqttClientSettings& settings = shared.settings;
    mosquitto* mosq = attempt.handle.get();
    mosquitto_threaded_set(mosq, true);
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // The publisher bounds what it has in flight itself.
    mosquitto_max_inflight_messages_set(mosq, 0);
    mosquitto_connect_callback_set(mosq, [](mosquitto* m, void* data, int rc) {
        auto* attempt = static_cast<Attempt*>(data);
        if (!attempt)
            return;
        if (rc != 0) {
            attempt->refusal = rc;
            return;
        }
        attempt->accepted = true;
        Shared& shared = *attempt->shared;
        // "online" goes first, before any reading the owner publishes.
        const QByteArray& topic = shared.settings.statusTopic;
        if (!topic.isEmpty())
            mosquitto_publish(m, nullptr, topic.constData(), int(online.size()), online.data(), 1, true);
        {
            const std::lock_guard lock(shared.mutex);
            shared.currentId = attempt->id;
            shared.current = attempt->handle;
        }
        tell(shared, { MqttClientEvent::Kind::Connected, attempt->id, 0, {} });
    });
    mosquitto_publish_callback_set(mosq, [](mosquitto*, void* data, int mid) {
        if (auto* attempt = static_cast<Attempt*>(data))
            tell(*attempt->shared, { MqttClientEvent::Kind::Acknowledged, attempt->id, mid, {} });
    });
    mosquitto_log_callback_set(mosq, [](mosquitto*, void* data, int level, const char* text) {
        auto* attempt = static_cast<Attempt*>(data);
        if (!attempt || !(level & MOSQ_LOG_ERR) || !attempt->sslError.isEmpty())
            return;
        const QString line = QString::fromUtf8(text);
        if (line.startsWith(QLatin1String("OpenSSL Error")))
            attempt->sslError = line;
    });
    if (!settings.user.isEmpty()) {
        const QByteArray user = settings.user.toUtf8();
        const QByteArray password = settings.password.toUtf8();
        mosquitto_username_pw_set(
            mosq, user.constData(), password.isEmpty() ? nullptr : password.constData());
    }
    if (!settings.statusTopic.isEmpty())
        mosquitto_will_set(
            mosq, settings.statusTopic.constData(), int(offline.size()), offline.data(), 1, true);
    if (!settings.tls)
        return true;
    int rc = MOSQ_ERR_SUCCESS;
    if (settings.caFile.isEmpty())
        rc = mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    else
        rc = mosquitto_tls_set(
            mosq, QFile::encodeName(settings.caFile).constData(), nullptr, nullptr, nullptr, nullptr);
    if (rc == MOSQ_ERR_SUCCESS)
        return true;
    const QString what = settings.caFile.isEmpty() ? QStringLiteral("the system's CA certificates")
                                                   : QStringLiteral("the CA file %1").arg(settings.caFile);
    tell(shared,
        { MqttClientEvent::Kind::Ended, attempt.id, 0,
            { BrokerNotice::Kind::Setup,
                QStringLiteral("cannot use %1 for the MQTT broker at %2: %3")
                    .arg(what, settings.hostAndPort(), QString::fromUtf8(mosquitto_strerror(rc))) } });
    return false;
}

bool MqttConnectionWorker::connectOnce(Shared& shared, quint64 id)
{
    const MqttClientSettings& settings = shared.settings;
    Attempt attempt;
    attempt.shared = &shared;
    attempt.id = id;
    const QByteArray clientId = settings.clientId.toUtf8();
    mosquitto* mosq = mosquitto_new(clientId.isEmpty() ? nullptr : clientId.constData(), true, &attempt);
    if (!mosq) {
        tell(shared,
            { MqttClientEvent::Kind::Ended, id, 0,
                { BrokerNotice::Kind::Setup,
                    QStringLiteral("cannot create an MQTT client: out of memory") } });
        return false;
    }
    attempt.handle = Handle(mosq, &mosquitto_destroy);
    // The callbacks point at this attempt, and whoever lets the client go
    // last must find them silent. Runs before attempt's handle is released.
    struct Detach {
        Shared& shared;
        mosquitto* mosq;
        ~Detach()
        {
            mosquitto_user_data_set(mosq, nullptr);
            const std::lock_guard lock(shared.mutex);
            shared.attempting.reset();
        }
    } detach { shared, mosq };
    if (!configure(shared, attempt))
        return false;
    {
        const std::lock_guard lock(shared.mutex);
        if (shared.stopping)
            return false;
        shared.attempting = attempt.handle;
    }

    MqttFailure failure;
    const QByteArray host = settings.host.toUtf8();
    int rc = mosquitto_connect_async(mosq, host.constData(), settings.port, settings.keepAliveSeconds);
    failure.sysErrno = errno;
    const auto deadline = Clock::now() + std::chrono::milliseconds(settings.connectTimeoutMs);
    std::optional<Clock::time_point> goodbyeUntil;
    while (rc == MOSQ_ERR_SUCCESS && attempt.refusal == 0) {
        rc = mosquitto_loop(mosq, loopMs, 1);
        failure.sysErrno = errno;
        if (shared.isStopping()) {
            // An attempt not accepted is simply dropped; an accepted
            // connection gets the time to send the goodbye stop() queued.
            if (!attempt.accepted || rc != MOSQ_ERR_SUCCESS)
                break;
            if (!goodbyeUntil)
                goodbyeUntil = Clock::now() + goodbyeTime;
            else if (Clock::now() > *goodbyeUntil)
                break;
            continue;
        }
        if (rc == MOSQ_ERR_SUCCESS && !attempt.accepted && Clock::now() >= deadline) {
            failure.timedOut = true;
            failure.tcpConnected = peerConnected(mosq);
            failure.timeoutSeconds = (settings.connectTimeoutMs + 999) / 1000;
            break;
        }
    }
    {
        const std::lock_guard lock(shared.mutex);
        if (shared.currentId == id) {
            shared.currentId = 0;
            shared.current.reset();
        }
        if (shared.stopping)
            return attempt.accepted;
    }
    failure.rc = rc;
    failure.accepted = attempt.accepted;
    failure.refusal = attempt.refusal;
    failure.sslError = attempt.sslError;
    tell(shared,
        { MqttClientEvent::Kind::Ended, id, 0, failure.describe(settings.hostAndPort(), settings.user) });
    return attempt.accepted;
}
