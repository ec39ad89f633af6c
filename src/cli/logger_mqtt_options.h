#pragma once

#include "publish/publish_settings.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <optional>

class QCommandLineParser;

/** --mqtt and the options that go with it. */
QList<QCommandLineOption> loggerMqttOptionList();

/**
 * The publishing settings the parsed command line asks for: nothing in
 * @p settings without --mqtt. The meter name defaults to this computer's
 * name and the short name of @p port ("usb" for the cable); the password
 * comes from --mqtt-password-file or BRENMOOR_MQTT_PASSWORD. The reason
 * when they are refused, nothing when they are fine.
 */
std::optional<QString> parseLoggerMqttOptions(const QCommandLineParser& parser, const QString& port, bool usb,
    std::optional<PublishSettings>* settings);
