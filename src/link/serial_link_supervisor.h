#pragma once

#include "link/serial_device_identity.h"
#include "link/serial_open_error.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class TComPortDriver;

/**
 * Keeps a started serial link alive across unplugging: when the open
 * device goes away, it says so once and then checks the device path at
 * every retry interval; as soon as the path is there again (the same path,
 * or the same /dev/serial/by-id/ name, which follows the adapter) it reopens
 * the port, and data flow on through the driver's receive handler.
 *
 * Only the device the link was started on is taken up again: its identity
 * (by-id name, USB vendor, product and serial number) is remembered at the
 * start, and a different device that appears at the path is reported
 * through reopenFailed() and left alone. Devices the system tells nothing
 * about (built-in UARTs, pseudo-terminals) are taken up by their path.
 *
 * After each open it looks for other programs that hold the device too
 * (otherReaders()), and it tells when no meter data has come for
 * silenceLimit() since (silent()); the owner reports each frame it decoded
 * through frameDecoded().
 *
 * It never waits and never shows anything: the owner shows the signals.
 * Whoever assembles frames should start afresh at reopened(), so that bytes
 * from before the gap are never joined to bytes after it.
 */
class SerialLinkSupervisor : public QObject {
    Q_OBJECT
public:
    enum class State {
        Stopped, ///< not started, or stopped
        Open, ///< started and the port is open
        Lost ///< started, the device went away; waiting for it to come back
    };

    /** How often a lost device is looked for. */
    static constexpr int DefaultRetryInterval = 500;

    /** Supervises @p driver, which must outlive it. */
    explicit SerialLinkSupervisor(TComPortDriver& driver, QObject* parent = nullptr);

    /**
     * Opens the driver's port. False when it cannot be opened: then the link
     * stays stopped and openError() says why.
     */
    bool start();
    /** Closes the port and stops waiting for a lost device. */
    void stop();

    State state() const { return state_; }
    /** The device path watched: the one the driver opened at start(). */
    QString devicePath() const { return devicePath_; }
    /** Why the last start, or the last try to reopen, failed. */
    const SerialOpenError& openError() const { return openError_; }
    /** When the device was last lost; invalid before any loss. */
    QDateTime lostAt() const { return lostAt_; }
    /** Losses since start(). */
    int lossCount() const { return lossCount_; }

    /** How often a lost device is looked for while its path is missing. */
    int retryInterval() const { return retryInterval_; }
    void setRetryInterval(int milliseconds);
    /** Tries that found the path but could not open it, before trying less often. */
    static constexpr int SlowDownAfter = 4;
    static constexpr int SlowDownFactor = 4;

    /** Looks for the lost device once (the retry timer calls it). */
    void retry();

    /** The device the link was started on, as the system told at the start. */
    const SerialDeviceIdentity& identity() const { return identity_; }
    /** Replaces how a device's identity is learnt (tests). */
    void setIdentify(std::function<SerialDeviceIdentity(const QString& devicePath)> identify);

    /** "name (pid N)" of the other programs that held the device at the last open. */
    const QStringList& otherReaders() const { return otherReaders_; }
    /** The notice for otherReaders(): another program also reads this port. */
    QString otherReadersMessage() const;

    /** How long an open link may bring no meter data before silent(); 5 s. */
    int silenceLimit() const { return silenceLimit_; }
    void setSilenceLimit(int milliseconds);
    /** The owner decoded a frame: the link brings meter data. */
    void frameDecoded();
    /** The notice for silent(): no meter data, and what to check. */
    static QString silenceMessage(const QString& devicePath, int seconds, const QString& variant);

signals:
    /** The open device went away; the port is closed and the device is looked for. */
    void lost(const QDateTime& when);
    /** The lost device came back and the port is open again. */
    void reopened(const QDateTime& when);
    /**
     * The device path is there again but cannot be opened yet, or another
     * device is there (Kind::OtherDevice); sent when the reason changes.
     */
    void reopenFailed(const SerialOpenError& error);
    /** Other programs hold the device just opened (otherReaders()); readings may be split with them. */
    void sharedWithOthers(const QStringList& readers);
    /** No meter data has come for silenceLimit() since the device was opened. */
    void silent();

private:
    void handleLost();
    /** After each successful open: who else holds the device, and the wait for data. */
    void opened();
    void failedTry(const SerialOpenError& error);

    TComPortDriver& driver_;
    QTimer retryTimer_;
    int retryInterval_ = DefaultRetryInterval;
    int failedTries_ = 0;
    State state_ = State::Stopped;
    QString devicePath_;
    SerialOpenError openError_;
    QDateTime lostAt_;
    int lossCount_ = 0;
    SerialDeviceIdentity identity_;
    std::function<SerialDeviceIdentity(const QString&)> identify_;
    QStringList otherReaders_;
    int silenceLimit_ = 5000;
    QTimer silenceTimer_;
};
