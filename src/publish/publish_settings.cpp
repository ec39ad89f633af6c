/*
 * Checks that the meter name is valid and that libmosquitto accepts the reading and status topics
 * built from it.
 */
#include "publish/publish_settings.h"

#include "publish/meter_name.h"

#include <mosquitto.h>

bool PublishSettings::check(QString* error) const
{
    if (!MeterName::isValid(meterName, error))
        return false;
    for (const QString& leaf : { QStringLiteral("reading"), QStringLiteral("status") }) {
        const QByteArray topic = broker.topic(meterName, leaf).toUtf8();
        const int rc = mosquitto_pub_topic_check2(topic.constData(), size_t(topic.size()));
        if (rc != MOSQ_ERR_SUCCESS) {
            // error may be null; then only the result tells.
            if (error)
                *error = QStringLiteral("cannot publish on the MQTT topic %1: %2")
                             .arg(QString::fromUtf8(topic), QString::fromUtf8(mosquitto_strerror(rc)));
            return false;
        }
    }
    return true;
}
