#include "link/serial_link_supervisor.h"

#include "link/com_port_driver.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

SerialLinkSupervisor::SerialLinkSupervisor(TComPortDriver& driver, QObject* parent)
    : QObject(parent)
    , driver_(driver)
    , identify_([](const QString& path) { return SerialDeviceIdentity::of(path); })
{
    retryTimer_.setInterval(retryInterval_);
    connect(&retryTimer_, &QTimer::timeout, this, &SerialLinkSupervisor::retry);
    connect(&driver_, &TComPortDriver::linkLost, this, &SerialLinkSupervisor::handleLost);
    silenceTimer_.setSingleShot(true);
    silenceTimer_.setInterval(silenceLimit_);
    connect(&silenceTimer_, &QTimer::timeout, this, &SerialLinkSupervisor::silent);
}

bool SerialLinkSupervisor::start()
{
    if (state_ != State::Stopped)
        stop();
    lossCount_ = 0;
    lostAt_ = {};
    devicePath_ = driver_.devicePath();
    if (!driver_.OpenPort()) {
        openError_ = driver_.lastOpenError();
        return false;
    }
    openError_ = {};
    state_ = State::Open;
    identity_ = identify_(devicePath_);
    opened();
    return true;
}

void SerialLinkSupervisor::setRetryInterval(int milliseconds)
{
    retryInterval_ = milliseconds;
    retryTimer_.setInterval(milliseconds);
}

void SerialLinkSupervisor::setIdentify(std::function<SerialDeviceIdentity(const QString&)> identify)
{
    identify_ = std::move(identify);
}

void SerialLinkSupervisor::setSilenceLimit(int milliseconds)
{
    silenceLimit_ = milliseconds;
    silenceTimer_.setInterval(milliseconds);
}

void SerialLinkSupervisor::stop()
{
    retryTimer_.stop();
    silenceTimer_.stop();
    driver_.ClosePort();
    state_ = State::Stopped;
    otherReaders_.clear();
}

void SerialLinkSupervisor::frameDecoded()
{
    silenceTimer_.stop();
}

void SerialLinkSupervisor::opened()
{
    silenceTimer_.start();
    // The port is held exclusively from now on, but a program that opened
    // it before, without asking for it alone, still reads from it.
    otherReaders_.clear();
    struct stat st { };
    if (::stat(QFile::encodeName(devicePath_).constData(), &st) == 0 && S_ISCHR(st.st_mode))
        otherReaders_ = SerialOpenError::processesHolding(
            st.st_rdev, QStringLiteral("/proc"), QCoreApplication::applicationPid());
    if (!otherReaders_.isEmpty())
        emit sharedWithOthers(otherReaders_);
}

QString SerialLinkSupervisor::otherReadersMessage() const
{
    const QString who = otherReaders_.join(QStringLiteral(", "));
    return otherReaders_.size() == 1
        ? QStringLiteral(
            "The serial link to %1 is open, but another program also reads this port: %2; readings "
            "may be missing.")
              .arg(devicePath_, who)
        : QStringLiteral(
            "The serial link to %1 is open, but other programs also read this port: %2; readings "
            "may be missing.")
              .arg(devicePath_, who);
}

QString SerialLinkSupervisor::silenceMessage(const QString& devicePath, int seconds, const QString& variant)
{
    return QStringLiteral(
        "No meter data has come from %1 for %2 s since it was opened.\nCheck that the meter "
        "is on, that its data output is switched on, that %1 is the meter's port, and that "
        "the meter sends what this program reads (%3).")
        .arg(devicePath)
        .arg(seconds)
        .arg(variant);
}

void SerialLinkSupervisor::handleLost()
{
    if (state_ != State::Open)
        return;
    state_ = State::Lost;
    silenceTimer_.stop();
    ++lossCount_;
    lostAt_ = QDateTime::currentDateTime();
    openError_ = {};
    failedTries_ = 0;
    retryTimer_.setInterval(retryInterval_);
    retryTimer_.start();
    emit lost(lostAt_);
}

void SerialLinkSupervisor::failedTry(const SerialOpenError& error)
{
    // Just created nodes may not have their group yet; try again next
    // time. A path that keeps failing (another program took the port, a
    // different device is there) is tried less often, as finding out why
    // is not free.
    const bool changed = error.message() != openError_.message();
    openError_ = error;
    if (++failedTries_ == SlowDownAfter)
        retryTimer_.setInterval(retryInterval_ * SlowDownFactor);
    if (changed)
        emit reopenFailed(openError_);
}

void SerialLinkSupervisor::retry()
{
    if (state_ != State::Lost)
        return;
    // Until the path is back there is nothing to try: one stat per interval.
    if (!QFileInfo::exists(devicePath_))
        return;
    // Another adapter that took the same name, or another program's
    // pseudo-terminal under a reused link, is not the meter.
    const SerialDeviceIdentity now = identify_(devicePath_);
    if (!identity_.sameDevice(now)) {
        SerialOpenError other;
        other.kind = SerialOpenError::Kind::OtherDevice;
        other.devicePath = devicePath_;
        other.expectedDevice = identity_.describe();
        other.foundDevice = now.describe();
        failedTry(other);
        return;
    }
    if (!driver_.OpenPort()) {
        failedTry(driver_.lastOpenError());
        return;
    }
    retryTimer_.stop();
    retryTimer_.setInterval(retryInterval_);
    failedTries_ = 0;
    openError_ = {};
    state_ = State::Open;
    emit reopened(QDateTime::currentDateTime());
    opened();
}
