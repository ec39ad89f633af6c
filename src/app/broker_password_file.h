#pragma once

#include <QString>

/**
 * The window's MQTT password, kept out of the settings file in a file of
 * its own beside it (~/.config/brenmoor5082/mqtt-password) that only the
 * user may read: it is written with mode 0600 from its first byte and put
 * in place by a rename, and a file that others may read or write is not
 * used, as ssh does with its keys. QtCore only.
 */
class BrokerPasswordFile {
public:
    /** The password file beside the settings file @p settingsPath. */
    static QString besideSettings(const QString& settingsPath);

    explicit BrokerPasswordFile(QString path);

    struct Read {
        QString password; ///< empty: none kept, or not usable
        QString problem; ///< why a kept password cannot be used; empty when none is kept or it is fine
    };
    /** The kept password; none when the file is absent. */
    Read read() const;
    /** Keeps @p password (none: removes the file). Returns the problem, empty on success. */
    QString write(const QString& password) const;
    /** Removes the file if there is one. Returns the problem, empty on success. */
    QString remove() const;

    QString path() const { return path_; }

private:
    QString path_;
};
