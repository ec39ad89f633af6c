/*
 * Declares the four MQTT long options and turns their parsed values into PublishSettings.
 * parseLoggerMqttOptions first clears the out-parameter and refuses the companion options when
 * --mqtt is absent. It then parses the broker URL, checks the CA file against TLS and readability,
 * resolves the password and picks a meter name. Last it runs the settings' own check. A refusal
 * comes back as one line of text; no value means the command line was accepted, and in that case
 * settings holds a value only when --mqtt was given.
 */
#include "cli/logger_mqtt_options.h"

#include "publish/broker_password.h"
#include "publish/meter_name.h"

#include <QCommandLineParser>
#include <QFileInfo>

QList<QCommandLineOption> loggerMqttOptionList()
{
    using O = QCommandLineOption;
    return {
        O(QStringLiteral("mqtt"),
            QStringLiteral("Also publish every row to an MQTT broker: mqtt://[USER@]HOST[:PORT]/PREFIX, or "
                           "mqtts://… for TLS (the system's CA certificates unless --mqtt-cafile). Each row "
                           "goes to PREFIX/METER/reading as JSON (the JSON Lines row plus \"run\"), QoS 1; "
                           "PREFIX/METER/status holds \"online\" or \"offline\" (retained). Rows wait in the "
                           "journal while the broker cannot be reached and follow in order, also after a "
                           "restart."),
            QStringLiteral("URL")),
        O(QStringLiteral("mqtt-cafile"),
            QStringLiteral("With mqtts://: the CA certificates (PEM) to trust instead of the system's."),
            QStringLiteral("FILE")),
        O(QStringLiteral("mqtt-password-file"),
            QStringLiteral("The broker password: the first line of FILE. Otherwise the environment "
                           "variable BRENMOOR_MQTT_PASSWORD is used; a password is never given on the "
                           "command line."),
            QStringLiteral("FILE")),
        O(QStringLiteral("meter-name"),
            QStringLiteral("The meter's topic level. Default: the host name and the port's short name, "
                           "such as bench3-ttyUSB0."),
            QStringLiteral("NAME")),
    };
}

std::optional<QString> parseLoggerMqttOptions(
    const QCommandLineParser& parser, const QString& port, bool usb, std::optional<PublishSettings>* settings)
{
    // Cleared first, so every refusal and the no-MQTT case leave the caller with no settings, even
    // if it passed some in.
    settings->reset();
    if (!parser.isSet(QStringLiteral("mqtt"))) {
        // Without --mqtt a companion option is refused rather than ignored; the first one set, in
        // this order, is named in the message.
        for (const char* name : { "mqtt-cafile", "mqtt-password-file", "meter-name" })
            if (parser.isSet(QLatin1String(name)))
                return QStringLiteral("--%1 goes with --mqtt URL").arg(QLatin1String(name));
        return std::nullopt;
    }
    QString error;
    const auto broker = BrokerUrl::parse(parser.value(QStringLiteral("mqtt")), &error);
    if (!broker)
        return QStringLiteral("--mqtt: %1").arg(error);
    PublishSettings out;
    out.broker = *broker;
    out.caFile = parser.value(QStringLiteral("mqtt-cafile"));
    if (!out.caFile.isEmpty() && !broker->tls)
        return QStringLiteral("--mqtt-cafile goes with an mqtts:// address");
    if (!out.caFile.isEmpty() && !QFileInfo(out.caFile).isReadable())
        return QStringLiteral("--mqtt-cafile %1 cannot be read").arg(out.caFile);
    // The file path is empty when the option is unset, since it has no default. It goes with the
    // environment's value to BrokerPassword::resolve, which fills out.password or the error.
    if (!BrokerPassword::resolve(*broker, parser.value(QStringLiteral("mqtt-password-file")),
            BrokerPassword::fromEnvironment(), &out.password, &error))
        return error;
    // With --usb the port string is not used: "usb" names the link, so the default comes from
    // MeterName::defaultFor("usb").
    out.meterName = parser.isSet(QStringLiteral("meter-name"))
        ? parser.value(QStringLiteral("meter-name"))
        : MeterName::defaultFor(usb ? QStringLiteral("usb") : port);
    // The settings are stored only after their own check passes.
    if (!out.check(&error))
        return error;
    *settings = out;
    return std::nullopt;
}
