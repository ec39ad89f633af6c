#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

/**
 * The built brenmoor5082-log as a shell runs it, with a journal of its own
 * (XDG_DATA_HOME under @p dataHome), for the length of a test.
 */
class LoggerProcess {
public:
    explicit LoggerProcess(const QString& dataHome);
    ~LoggerProcess();
    LoggerProcess(const LoggerProcess&) = delete;
    LoggerProcess& operator=(const LoggerProcess&) = delete;

    /** The process, to set its standard output or a child modifier before start(). */
    QProcess& process() { return process_; }

    /** Starts the logger and waits until it says it is logging; false when it did not (or ended). */
    bool start(const QStringList& args);
    /** Waits until standard error holds @p text; false after @p ms. */
    bool waitForMessage(const QString& text, int ms = 10000);
    /** Sends @p signal. */
    void signal(int signal);
    /** Waits for the end; the exit code, or -1 when it did not end normally within @p ms. */
    int finish(int ms = 15000);
    /** Runs the logger to its end with @p args; its exit code as finish() gives it. */
    int run(const QStringList& args, int ms = 20000);
    /** Standard error so far. */
    QString errors();

    /** Rows that --list-runs offers from this journal, summed over its runs; -1 when it failed. */
    qint64 offeredRows();

    static QString program();

private:
    QString dataHome_;
    QProcess process_;
    QString errors_;
};

} // namespace testsupport
