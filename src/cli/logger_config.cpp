/*
 * Reads a name = value settings file into a list, one entry per setting line with its 1-based line
 * number, and stops at the first error.
 */
#include "cli/logger_config.h"

#include <QFile>

LoggerConfig readLoggerConfig(const QString& path)
{
    LoggerConfig config;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        config.error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return config;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // Blank lines and lines starting with # or ; are skipped, but they still count toward the
        // line numbers.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        LoggerConfigSetting setting;
        setting.line = int(i + 1);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        setting.name = (equals < 0 ? line : line.left(equals)).trimmed();
        if (equals >= 0) {
            setting.hasValue = true;
            setting.value = line.mid(equals + 1).trimmed();
            // One pair of surrounding quotes is dropped, so a quoted value a b loses its quotes.
            // The size check keeps a lone quote character as it is.
            if (setting.value.size() >= 2 && setting.value.startsWith(QLatin1Char('"'))
                && setting.value.endsWith(QLatin1Char('"')))
                setting.value = setting.value.mid(1, setting.value.size() - 2);
        }
        if (setting.name.isEmpty()) {
            config.error
                = QStringLiteral("%1:%2: a setting needs a name: name = value").arg(path).arg(setting.line);
            return config;
        }
        config.settings.append(setting);
    }
    return config;
}
