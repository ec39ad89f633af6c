/*
 * Starts MQTT publishing for a logging run. It creates a PublishingSink over the journal, routes
 * the sink's notices to the error callback, and starts it for @p log. It reports through note or
 * error whether the journal can keep the rows that wait for the broker. The sink is returned
 * either way, owned by the caller.
 */
#include "cli/logger_publishing.h"

#include "session/publishing_sink.h"

std::unique_ptr<PublishingSink> startLoggerPublishing(const PublishSettings& settings, Journal& journal,
    qint64 log, const std::function<void(const QString&)>& note,
    const std::function<void(const QString&)>& error)
{
    auto sink = std::make_unique<PublishingSink>(settings, journal);
    QObject::connect(sink.get(), &PublishingSink::notice, sink.get(),
        [error](const BrokerNotice& notice) { error(notice.text); });
    const QString where = settings.broker.topic(settings.meterName, QStringLiteral("reading"));
    if (sink->start(log))
        note(QStringLiteral("publishing to %1 on %2").arg(settings.broker.hostAndPort(), where));
    else
        error(QStringLiteral("publishing to %1 on %2, but the journal cannot keep the rows that wait for the "
                             "broker: an outage loses them")
                  .arg(settings.broker.hostAndPort(), where));
    return sink;
}
