#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/**
 * The lock file ("LCK..ttyUSB0") that serial programs, Qt SerialPort among
 * them, keep in a lock folder while they use a port. Looked for when an open
 * was refused although the device itself would open, so that the message
 * can name the file, tell whether its process still runs and say who may
 * remove it.
 */
struct SerialLockFile {
    /** What the file says about the process that made it. */
    enum class Holder {
        Running, ///< a process of that number runs on this computer
        Gone, ///< no process of that number runs: the file was left behind
        OtherComputer, ///< made on another computer, whose processes cannot be checked
        Unknown ///< it names no process that can be read
    };

    QString path;
    qint64 pid = 0;
    Holder holder = Holder::Unknown;
    QString command; ///< Running: the holder's command name, when it can be read
    QString hostname; ///< OtherComputer: the computer the file names
    QString owner; ///< the user the file belongs to
    bool removable = false; ///< this user may remove it

    /** The folders serial programs keep their lock files in, in the order looked at. */
    static QStringList defaultFolders();

    /**
     * The lock file of @p devicePath (under its own name and, for a link such
     * as a /dev/serial/by-id/ name, under the name of the device it leads to)
     * in the first of @p folders that has one. Processes are looked up below
     * @p procRoot.
     */
    static std::optional<SerialLockFile> find(const QString& devicePath,
        const QStringList& folders = defaultFolders(), const QString& procRoot = QStringLiteral("/proc"));

    /** "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_5" for /dev/pts/5. */
    static QString fileNameFor(const QString& devicePath);
};
