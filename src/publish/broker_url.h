#pragma once

#include <QString>

#include <optional>

/**
 * Where readings are published: mqtt://[user@]host[:port][/prefix] or
 * mqtts://… for TLS. The port defaults to 1883 (8883 for mqtts). The prefix
 * is the first levels of every topic ("lab/bench" gives
 * lab/bench/<meter>/reading) and may be empty. A password never comes from
 * the address: see BrokerPassword.
 */
struct BrokerUrl {
    bool tls = false;
    QString host; ///< a name, an IPv4 address or an IPv6 address without brackets
    quint16 port = 1883;
    QString user; ///< empty for an anonymous login
    QString prefix; ///< topic levels without a leading or trailing "/"

    static constexpr quint16 plainPort = 1883;
    static constexpr quint16 tlsPort = 8883;

    /**
     * Parses @p text; nullopt with @p error set to a sentence naming what is
     * wrong (a password in the address, an unknown scheme, no host, a bad
     * port, a wildcard in the prefix, a query).
     */
    static std::optional<BrokerUrl> parse(const QString& text, QString* error);

    /** "host:port", with an IPv6 address in brackets: how notices name the broker. */
    QString hostAndPort() const;
    /** The address written back, without any password. */
    QString toString() const;
    /** The topic @p meter / @p leaf below the prefix: "prefix/meter/leaf". */
    QString topic(const QString& meter, const QString& leaf) const;
};
