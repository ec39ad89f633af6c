#pragma once

#include "publish/broker_notice.h"

#include <QString>

/** How one connection attempt ended, as libmosquitto reported it. */
struct MqttFailure {
    int rc = 0; ///< the libmosquitto result that ended it
    int sysErrno = 0; ///< errno, for MOSQ_ERR_ERRNO
    bool accepted = false; ///< the broker had accepted the connection
    int refusal = 0; ///< the broker's CONNACK refusal code; 0 when it did not refuse
    bool timedOut = false; ///< the broker did not answer in time
    bool tcpConnected = false; ///< with timedOut: the TCP connection had been made
    int timeoutSeconds = 0; ///< with timedOut
    QString sslError; ///< libmosquitto's OpenSSL error line, if it logged one

    /** The notice for this ending, naming the broker at @p hostAndPort and the login @p user. */
    BrokerNotice describe(const QString& hostAndPort, const QString& user) const;
};
