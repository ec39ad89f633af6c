#pragma once

#include <QList>
#include <QString>

/** One setting of a --config file: "name = value", or a name alone for a switch. */
struct LoggerConfigSetting {
    QString name; ///< the long option's name, without dashes
    QString value; ///< empty for a name alone
    bool hasValue = false;
    int line = 0;
};

/** The settings of a --config file, or the one-line reason it could not be read. */
struct LoggerConfig {
    QList<LoggerConfigSetting> settings;
    QString error;
};

/**
 * Reads @p path: one long option a line as "name = value" (spaces around
 * "=" optional, a value in double quotes keeps its spaces), or a switch's
 * name alone; blank lines and lines starting with "#" or ";" are skipped.
 */
LoggerConfig readLoggerConfig(const QString& path);
