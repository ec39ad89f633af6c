/*
 * parse() checks in a fixed order: a password in the user part, surrounding spaces, QUrl's strict
 * syntax, the scheme, the host, the port, a query or fragment, then the topic prefix. It stops at
 * the first fault and sets the error through fail(). hostAndPort() and toString() give the address
 * back without any password, and topic() joins the prefix with a meter and a leaf.
 */
#include "publish/broker_url.h"

#include <QUrl>

#include <algorithm>

namespace {

bool fail(QString* error, const QString& text, const QString& why)
{
    // The error pointer may be null; the result is always false.
    if (error)
        *error = QStringLiteral("bad MQTT address %1: %2").arg(text, why);
    return false;
}

// Topic levels must not hold the subscription wildcards, and a published
// topic must not be empty at any level.
bool prefixUsable(const QString& prefix, QString* why)
{
    if (prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#'))) {
        *why = QStringLiteral("the topic prefix must not contain \"+\" or \"#\"");
        return false;
    }
    // Leading and trailing "/" are stripped by parse() before this runs, so only an inner "//" is
    // caught here.
    if (prefix.contains(QLatin1String("//"))) {
        *why = QStringLiteral("the topic prefix has an empty level (\"//\")");
        return false;
    }
    if (std::any_of(
            prefix.cbegin(), prefix.cend(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
        *why = QStringLiteral("the topic prefix must not contain control characters");
        return false;
    }
    return true;
}

// "user:@host" has an empty password that QUrl drops; it is refused all the same.
bool userInfoHasPassword(const QString& text)
{
    const int start = text.indexOf(QLatin1String("://"));
    if (start < 0)
        return false;
    QString authority = text.mid(start + 3);
    authority = authority.left(authority.indexOf(QLatin1Char('/')));
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    return at >= 0 && authority.left(at).contains(QLatin1Char(':'));
}

// @p text with the password of its user part, if any, replaced by "***".
QString withoutPassword(const QString& text)
{
    const int start = text.indexOf(QLatin1String("://")) + 3;
    const int end = text.indexOf(QLatin1Char('/'), start);
    const int at = text.lastIndexOf(QLatin1Char('@'), end < 0 ? -1 : end);
    const int colon = text.indexOf(QLatin1Char(':'), start);
    // A colon only after the "@" belongs to the port, so the text comes back unchanged.
    if (at < start || colon < 0 || colon > at)
        return text;
    return text.left(colon + 1) + QStringLiteral("***") + text.mid(at);
}

} // namespace

std::optional<BrokerUrl> BrokerUrl::parse(const QString& text, QString* error)
{
    // The password is refused before anything else, and never repeated.
    if (userInfoHasPassword(text)) {
        fail(error, withoutPassword(text),
            QStringLiteral("a password does not go in the address; give it with a password file or the "
                           "BRENMOOR_MQTT_PASSWORD environment variable"));
        return std::nullopt;
    }
    // Spaces are refused before QUrl sees the text, so they are not trimmed away silently.
    if (text.trimmed() != text) {
        fail(error, QLatin1Char('"') + text + QLatin1Char('"'), QStringLiteral("it has spaces around it"));
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        // QUrl's reason ends with the whole text again: only its first part is kept.
        const QString reason = url.errorString().section(QLatin1Char(';'), 0, 0);
        fail(error, text, reason.isEmpty() ? QStringLiteral("it is empty") : reason);
        return std::nullopt;
    }
    BrokerUrl out;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mqtts"))
        out.tls = true;
    else if (scheme != QLatin1String("mqtt")) {
        fail(error, text,
            scheme.isEmpty() ? QStringLiteral("it must start with mqtt:// or mqtts://")
                             : QStringLiteral("unknown scheme \"%1\" (use mqtt:// or mqtts://)").arg(scheme));
        return std::nullopt;
    }
    out.host = url.host(QUrl::FullyDecoded);
    if (out.host.isEmpty()) {
        fail(error, text, QStringLiteral("it names no host"));
        return std::nullopt;
    }
    const int port = url.port(-1);
    if (port == 0) {
        fail(error, text, QStringLiteral("port 0 cannot be connected to"));
        return std::nullopt;
    }
    out.port = port > 0 ? quint16(port) : (out.tls ? tlsPort : plainPort);
    out.user = url.userName(QUrl::FullyDecoded);
    if (url.hasQuery() || url.hasFragment()) {
        fail(error, text, QStringLiteral("it must not have a query (\"?\") or a fragment (\"#\")"));
        return std::nullopt;
    }
    QString prefix = url.path(QUrl::FullyDecoded);
    while (prefix.startsWith(QLatin1Char('/')))
        prefix.remove(0, 1);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    QString why;
    if (!prefixUsable(prefix, &why)) {
        fail(error, text, why);
        return std::nullopt;
    }
    out.prefix = prefix;
    return out;
}

QString BrokerUrl::hostAndPort() const
{
    // Example: host "::1" on port 1883 is shown as "[::1]:1883".
    const QString shownHost
        = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

QString BrokerUrl::toString() const
{
    QUrl url;
    url.setScheme(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"));
    // The struct holds no password, so none can be written back; the port is always written, even
    // the default one.
    url.setUserName(user);
    url.setHost(host);
    url.setPort(port);
    if (!prefix.isEmpty())
        url.setPath(QLatin1Char('/') + prefix);
    return url.toString(QUrl::FullyEncoded);
}

QString BrokerUrl::topic(const QString& meter, const QString& leaf) const
{
    // Example: prefix "lab/bench", meter "m1" and leaf "reading" give "lab/bench/m1/reading"; with
    // an empty prefix the result is "m1/reading".
    const QString tail = meter + QLatin1Char('/') + leaf;
    return prefix.isEmpty() ? tail : prefix + QLatin1Char('/') + tail;
}
