#pragma once

#include "cli/logger_options.h"
#include "cli/status_line.h"
#include "records/record_sink.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

class HidPlatform;
class MeterSession;
class PublishingSink;
class ReadingPipeline;
class RowWriter;
class RunSummary;

/**
 * One logging run of brenmoor5082-log: a face over the same meter session
 * as the window's. It binds the options to the session's settings and its
 * rows to the output writer, opens the output, the journal and the link, and
 * ends on a stop signal, --duration, --count or the record limit
 * with the output flushed and closed and the journal committed.
 *
 * Rows are journaled as they are logged. CSV and JSON Lines are streamed row
 * by row; text and Paradox files are written at the end from the journal's
 * rows, so a killed run loses nothing the journal holds.
 *
 * Only rows that reached their output count as saved in the journal. A
 * failed write ends the run with exit code 1 and leaves the run's rows
 * unsaved, for --recover and the window; a pipe whose reader went away ends
 * it at once with exit code 0, the rows written before saved and the others
 * not. The process keeps nothing per row: the chart's points, which only the
 * window shows, are let go as they come.
 */
class LoggerRun : public QObject, private RecordSink {
    Q_OBJECT
public:
    /**
     * Messages go to @p err (standard error); the status line too when it is
     * a terminal. @p hidPlatform serves --usb; null gives the Linux one.
     */
    LoggerRun(const LoggerOptions& options, std::FILE* err,
        std::unique_ptr<HidPlatform> hidPlatform = nullptr, QObject* parent = nullptr);
    ~LoggerRun() override;

    /**
     * Opens everything and starts logging. Returns an exit code when the run
     * cannot start (bad output, a port that cannot be opened); otherwise
     * nothing, and finished() follows.
     */
    std::optional<int> start();
    /** Ends the run as a stop signal does (SIGINT, SIGTERM, SIGHUP, SIGPIPE): exit code 0 unless writing
     * failed. */
    void stop();

    qint64 rowsLogged() const { return rows_; }
    /** The reading path (framer, decoders, log, chart), for a look at what it keeps. */
    ReadingPipeline& pipeline();

signals:
    /** The run ended; the process should exit with @p exitCode. */
    void finished(int exitCode);

private:
    // RecordSink: every row the reading log appends.
    void appendRecord(const LoggedRow& row) override;
    bool hasRecords() const override { return rows_ > 0; }
    void emptyRecords() override { }

    std::optional<int> openSerial();
    std::optional<int> openUsb();
    void meterSilent();
    void linkLost(const QDateTime& when);
    void linkBack(const QDateTime& when);
    void finish(int exitCode);
    bool writeRow(const LoggedRow& row);
    bool saveAtEnd(QString* error);
    void noteSilence();
    /** A note: left out with --quiet. */
    void say(const QString& line);
    /** An error: said even with --quiet. */
    void sayError(const QString& line);
    void sayLine(const QString& line);
    void updateStatus(bool force = false);
    QString linkText() const;

    LoggerOptions options_;
    std::FILE* err_;
    StatusLine status_;
    std::unique_ptr<RowWriter> writer_;
    std::unique_ptr<HidPlatform> hidPlatform_; ///< for --usb; handed to the session
    std::unique_ptr<MeterSession> session_;
    std::unique_ptr<PublishingSink> publishing_; ///< with --mqtt
    std::unique_ptr<RunSummary> summary_;
    QTimer durationTimer_;
    QTimer statusTimer_;
    QTimer silenceTimer_; ///< says once when nothing was decoded for a while
    qint64 rows_ = 0;
    qint64 rowsWritten_ = 0; ///< rows the streamed output took
    qint64 bytesReceived_ = 0;
    bool decodedAny_ = false;
    bool accepting_ = true; ///< false once the run has all the rows it takes
    QString lastReading_;
    QString devicePath_;
    bool linkUp_ = false; ///< a frame was decoded since the link was (re)opened
    bool linkOpen_ = false;
    bool finishing_ = false;
    bool writeFailed_ = false;
    bool readerLeft_ = false;
};
