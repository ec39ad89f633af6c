/*
 * defaultFor() joins the first label of the host name and the last path part of the port, each
 * passed through topicSafe(), as "host-port". It falls back to either part alone, or to "meter".
 * isValid() checks a name the user gives against the rules for one topic level and reports the
 * first rule broken.
 */
#include "publish/meter_name.h"

#include <QSysInfo>

#include <algorithm>

namespace {

// Letters, digits, "-", "_" and "." pass; everything else would add a
// level, be a wildcard or be awkward in a subscription, so it becomes "_".
QString topicSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Only ASCII letters and digits pass, so a non-ASCII letter such as "é" becomes "_" as
        // well.
        const bool plain = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-')
            || c == QLatin1Char('_') || c == QLatin1Char('.');
        out += plain ? c : QLatin1Char('_');
    }
    return out;
}

} // namespace

QString MeterName::defaultFor(const QString& port, const QString& hostName)
{
    // Example: "bench3.lab" gives "bench3".
    const QString host = topicSafe(hostName.section(QLatin1Char('.'), 0, 0));
    QString portName = port;
    // Trailing slashes go first, so "/dev/ttyUSB0/" still gives "ttyUSB0". "COM1" has no "/", and
    // section(-1) keeps all of it.
    while (portName.endsWith(QLatin1Char('/')))
        portName.chop(1);
    portName = topicSafe(portName.section(QLatin1Char('/'), -1));
    if (portName.isEmpty())
        return host.isEmpty() ? QStringLiteral("meter") : host;
    return host.isEmpty() ? portName : host + QLatin1Char('-') + portName;
}

QString MeterName::defaultFor(const QString& port)
{
    return defaultFor(port, QSysInfo::machineHostName());
}

bool MeterName::isValid(const QString& name, QString* error)
{
    QString why;
    if (name.isEmpty())
        why = QStringLiteral("it is empty");
    else if (name.contains(QLatin1Char('/')))
        why = QStringLiteral("it must not contain \"/\"");
    else if (name.contains(QLatin1Char('+')) || name.contains(QLatin1Char('#')))
        why = QStringLiteral("it must not contain \"+\" or \"#\"");
    else if (std::any_of(
                 name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        why = QStringLiteral("it must not contain control characters");
    // Spaces, dots and non-ASCII characters pass here, unlike in defaultFor().
    if (why.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("bad meter name \"%1\": %2").arg(name, why);
    return false;
}
