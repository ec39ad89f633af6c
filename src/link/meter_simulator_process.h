#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

/**
 * The meter simulator (metersim) run as a child process on a pseudo-terminal
 * of its own, so the program shows readings without a meter. The child is
 * ended with stop(), with this object, and by the system when the program
 * itself dies, so no simulator outlives it.
 */
class MeterSimulatorProcess : public QObject {
    Q_OBJECT
public:
    /** The simulator installed beside the running program; empty when there is none. */
    static QString installedProgram();

    explicit MeterSimulatorProcess(QObject* parent = nullptr);
    ~MeterSimulatorProcess() override;

    /** The simulator to run; installedProgram() unless set. */
    QString program() const { return program_; }
    void setProgram(const QString& path) { program_ = path; }

    /**
     * Starts the simulator and waits, at most @p timeoutMs, for the device path
     * it prints. True when it runs; otherwise errorText() says why.
     */
    bool start(int timeoutMs = 3000);
    /** Ends the simulator and waits for it; nothing when it does not run. */
    void stop();

    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    /** The pseudo-terminal to open while it runs. */
    QString devicePath() const { return devicePath_; }
    /** The child's process id while it runs, else 0. */
    qint64 processId() const { return process_.processId(); }
    QString errorText() const { return error_; }

signals:
    /** The simulator ended without stop(). */
    void endedByItself();

private:
    QString program_;
    QProcess process_;
    QString devicePath_;
    QString error_;
    bool stopping_ = false;
};
