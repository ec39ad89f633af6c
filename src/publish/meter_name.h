#pragma once

#include <QString>

/**
 * The meter's name in its topics (<prefix>/<meter>/reading): by default the
 * computer's short host name and the port's short name ("bench3-ttyUSB0"),
 * so that several meters on one computer and the same port on several
 * computers never share a topic.
 */
class MeterName {
public:
    /**
     * The default name for the meter on @p port ("/dev/ttyUSB0", "COM1",
     * "/dev/hidraw2") on the computer called @p hostName. Characters that
     * topics cannot hold or that would add a level become "_".
     */
    static QString defaultFor(const QString& port, const QString& hostName);
    /** The same on this computer. */
    static QString defaultFor(const QString& port);

    /** Whether @p name can be one topic level; false with @p error set when it cannot. */
    static bool isValid(const QString& name, QString* error);
};
