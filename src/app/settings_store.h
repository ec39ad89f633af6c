#pragma once

#include "app/app_settings.h"

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

/**
 * The settings file, ~/.config/brenmoor5082/brenmoor5082.conf (under
 * XDG_CONFIG_HOME when it is set), in the INI format of QSettings. Reads
 * never fail: a file that cannot be read or parsed gives the defaults and a
 * problem text, and a damaged file is set aside so the next save starts a
 * clean one. Values that are out of their range take their default one by one.
 * QtCore only.
 */
class SettingsStore {
public:
    /** The file the window uses, found anew on every call (XDG_CONFIG_HOME may change). */
    static QString defaultPath();

    explicit SettingsStore(QString path = defaultPath());
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    struct Loaded {
        AppSettings settings;
        /** Why some or all settings are the defaults; empty when the file was fine or absent. */
        QString problem;
        /** Whether the file held no decimal mark yet: the first start. */
        bool firstStart = true;
    };
    /** Reads the file; whatever it lacks or holds wrongly comes from @p defaults. */
    Loaded load(const AppSettings& defaults);

    /** Writes every setting; the file is written at once. Returns the problem, empty on success. */
    QString save(const AppSettings& settings);
    /** Removes every setting from the file. Returns the problem, empty on success. */
    QString clear();

    QString path() const { return path_; }

private:
    QString setAside(const QString& why);
    QString writeProblem();

    QString path_;
    std::unique_ptr<QSettings> file_;
};
