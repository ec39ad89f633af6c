#pragma once

#include "publish/broker_url.h"

#include <QString>

/** What ReadingPublisher publishes to, as whom, and how fast. */
struct PublishSettings {
    BrokerUrl broker;
    QString password; ///< see BrokerPassword; empty for none
    QString caFile; ///< for mqtts: the CA certificates to trust; empty for the system's store
    QString meterName; ///< the topic level of this meter; see MeterName

    int drainRate = 200; ///< rows a second published on top of the rows being logged, while rows wait
    int maxInFlight = 32; ///< rows published and not acknowledged yet, at most
    int keepAliveSeconds = 15; ///< a broker that stops answering is found out within twice this
    int connectTimeoutMs = 10000;
    int retryFirstMs = 1000;
    int retryLongestMs = 30000;

    /**
     * Whether readings can be published as set: a usable meter name and
     * topics the broker will take. False with @p error set otherwise; the
     * faces check before they start publishing.
     */
    bool check(QString* error) const;

    /** The name a row source keeps the cursor under: one cursor per broker, prefix and meter. */
    QString cursorKey() const { return broker.toString() + QLatin1Char(' ') + meterName; }
};
