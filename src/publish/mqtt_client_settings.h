#pragma once

#include <QByteArray>
#include <QString>

/** How MqttClient reaches its broker. */
struct MqttClientSettings {
    QString host;
    quint16 port = 1883;
    bool tls = false;
    QString caFile; ///< with tls: the CA certificates to trust; empty for the system's store
    QString user; ///< empty for an anonymous login
    QString password; ///< empty for none
    QString clientId;
    /**
     * Topic of the retained status: "online" is published on every
     * accepted connection, "offline" is the connection's last will and is
     * published on a clean stop. Empty for no status.
     */
    QByteArray statusTopic;
    int keepAliveSeconds = 15; ///< libmosquitto accepts 5 and above
    int connectTimeoutMs = 10000; ///< how long an attempt may wait for the broker's answer
    int retryFirstMs = 1000; ///< the first wait before connecting again
    int retryLongestMs = 30000; ///< the longest wait before connecting again

    /** "host:port", with an IPv6 address in brackets: how notices name the broker. */
    QString hostAndPort() const
    {
        const QString shown
            = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
        return shown + QLatin1Char(':') + QString::number(port);
    }
};
