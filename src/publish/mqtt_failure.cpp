/*
 * Turns what MqttFailure gathered about an ended attempt into a BrokerNotice kind and a sentence
 * naming the broker. describe() checks in a fixed order: a CONNACK refusal, then the connect
 * timeout, then libmosquitto's result code. Within the result codes, accepted chooses between
 * Lost, for a connection that had been up, and a kind for one that never came up.
 */
#include "publish/mqtt_failure.h"

#include <cstring>
#include <mosquitto.h>

namespace {

// "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed"
// gives "certificate verify failed".
QString sslReason(const QString& line)
{
    const int pair = line.lastIndexOf(QLatin1String("::"));
    if (pair >= 0)
        return line.mid(pair + 2).trimmed();
    // Without "::" the text after the last single colon is taken, and a line with no colon is kept
    // whole, trimmed.
    const int colon = line.lastIndexOf(QLatin1Char(':'));
    return colon >= 0 ? line.mid(colon + 1).trimmed() : line.trimmed();
}

QString refusalReason(int code)
{
    // Codes outside 1 to 5 are shown by number, so an unknown refusal still gives a notice.
    switch (code) {
    case 1:
        return QStringLiteral("it does not speak MQTT 3.1.1");
    case 2:
        return QStringLiteral("it rejected the client id");
    case 3:
        return QStringLiteral("it is unavailable");
    case 4:
        return QStringLiteral("wrong user name or password");
    case 5:
        return QStringLiteral("not authorised");
    default:
        return QStringLiteral("refusal code %1").arg(code);
    }
}

} // namespace

BrokerNotice MqttFailure::describe(const QString& hostAndPort, const QString& user) const
{
    using Kind = BrokerNotice::Kind;
    const QString broker = QStringLiteral("the MQTT broker at ") + hostAndPort;
    // A nonzero refusal returns here, before the timeout and rc are looked at.
    if (refusal != 0) {
        const QString who
            = user.isEmpty() ? QStringLiteral("without a user name") : QStringLiteral("as \"%1\"").arg(user);
        return { Kind::LoginRefused,
            QStringLiteral("%1 refused the login %2: %3").arg(broker, who, refusalReason(refusal)) };
    }
    if (timedOut) {
        // tcpConnected splits a timeout into NoAnswer, where the socket had a peer, and
        // Unreachable, where TCP never completed.
        if (tcpConnected)
            return { Kind::NoAnswer,
                QStringLiteral("%1 accepted the connection but did not answer within %2 s")
                    .arg(broker)
                    .arg(timeoutSeconds) };
        return { Kind::Unreachable,
            QStringLiteral("cannot reach %1: no answer within %2 s").arg(broker).arg(timeoutSeconds) };
    }
    const QString lost = QStringLiteral("lost the connection to ") + broker;
    switch (rc) {
    case MOSQ_ERR_KEEPALIVE:
        // Before acceptance a keepalive failure gives NoAnswer, the same kind as a timeout with a
        // peer.
        if (accepted)
            return { Kind::Lost, lost + QStringLiteral(": it stopped answering") };
        return { Kind::NoAnswer, broker + QStringLiteral(" accepted the connection but did not answer") };
    case MOSQ_ERR_TLS: {
        const QString reason = sslError.isEmpty() ? QStringLiteral("TLS error") : sslReason(sslError);
        // A reason mentioning a certificate gives Certificate whether or not the connection had
        // been accepted; the "TLS error" fallback never matches.
        if (reason.contains(QLatin1String("certificate"), Qt::CaseInsensitive))
            return {
                Kind::Certificate,
                QStringLiteral("%1 presented a certificate that is not trusted here (%2)").arg(broker, reason)
            };
        if (accepted)
            return { Kind::Lost, QStringLiteral("%1: TLS failed (%2)").arg(lost, reason) };
        return { Kind::Tls, QStringLiteral("the TLS handshake with %1 failed (%2)").arg(broker, reason) };
    }
    case MOSQ_ERR_EAI:
        return { Kind::Unreachable, QStringLiteral("cannot find the host name of ") + broker };
    case MOSQ_ERR_ERRNO:
        // With errno 0 there is no system text, so the case falls through to the closed-connection
        // wording.
        if (sysErrno != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(sysErrno));
            if (accepted)
                return { Kind::Lost, QStringLiteral("%1: %2").arg(lost, reason) };
            return { Kind::Unreachable, QStringLiteral("cannot reach %1: %2").arg(broker, reason) };
        }
        [[fallthrough]];
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
        if (accepted)
            return { Kind::Lost, lost + QStringLiteral(": the connection was closed") };
        return { Kind::Unreachable, broker + QStringLiteral(" closed the connection without answering") };
    default:
        // Any other code is shown with libmosquitto's own text for it.
        if (accepted)
            return { Kind::Lost,
                QStringLiteral("%1: %2").arg(lost, QString::fromUtf8(mosquitto_strerror(rc))) };
        return { Kind::Unreachable,
            QStringLiteral("cannot reach %1: %2").arg(broker, QString::fromUtf8(mosquitto_strerror(rc))) };
    }
}
