/*
 * Finds the broker password: resolve() prefers a named password file, read by readFile() as its
 * first line, and otherwise takes the environment value the caller got from fromEnvironment(), but
 * only for an address with a user.
 */
#include "publish/broker_password.h"

#include "publish/broker_url.h"

#include <QFile>

std::optional<QString> BrokerPassword::fromEnvironment()
{
    // A variable set to an empty value still counts as set, so the caller gets an empty string,
    // not nullopt.
    if (!qEnvironmentVariableIsSet(environmentVariable))
        return std::nullopt;
    return qEnvironmentVariable(environmentVariable);
}

bool BrokerPassword::readFile(const QString& path, QString* password, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the MQTT password file %1: %2").arg(path, file.errorString());
        return false;
    }
    // A password file holds one line; a line end, whichever kind, is not part of it.
    QByteArray line = file.readLine(64 * 1024);
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read the MQTT password file %1: %2").arg(path, file.errorString());
        return false;
    }
    // Strips every trailing "\n" and "\r", so "secret\r\n" gives "secret".
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        *error = QStringLiteral("the MQTT password file %1 is empty").arg(path);
        return false;
    }
    *password = QString::fromUtf8(line);
    return true;
}

bool BrokerPassword::resolve(const BrokerUrl& url, const QString& passwordFile,
    const std::optional<QString>& environment, QString* password, QString* error)
{
    // Cleared first, so a failed file read or a missing user leaves no password behind.
    password->clear();
    if (!passwordFile.isEmpty()) {
        if (url.user.isEmpty()) {
            *error
                = QStringLiteral("a password file needs a user name in the MQTT address (mqtt://user@%1/…)")
                      .arg(url.hostAndPort());
            return false;
        }
        return readFile(passwordFile, password, error);
    }
    // Without a user name the environment value is ignored and the empty password means none.
    if (environment && !url.user.isEmpty())
        *password = *environment;
    return true;
}
