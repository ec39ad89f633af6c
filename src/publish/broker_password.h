#pragma once

#include <QString>

#include <optional>

struct BrokerUrl;

/**
 * The broker password, which never travels on a command line or in an
 * address: it is read from a password file the user names, or taken from
 * the BRENMOOR_MQTT_PASSWORD environment variable.
 */
class BrokerPassword {
public:
    static constexpr const char* environmentVariable = "BRENMOOR_MQTT_PASSWORD";

    /** The value of BRENMOOR_MQTT_PASSWORD; nullopt when it is not set. */
    static std::optional<QString> fromEnvironment();

    /**
     * The first line of @p path, without its line end. False with @p error
     * set when the file cannot be read or its first line is empty.
     */
    static bool readFile(const QString& path, QString* password, QString* error);

    /**
     * The password for logging in to @p url: from @p passwordFile when one
     * is named, otherwise @p environment (the variable's value). An empty
     * @p password means none. A password file for an address without a
     * user is an error (MQTT sends no password without a user name); the
     * environment's password is then left unused.
     */
    static bool resolve(const BrokerUrl& url, const QString& passwordFile,
        const std::optional<QString>& environment, QString* password, QString* error);
};
