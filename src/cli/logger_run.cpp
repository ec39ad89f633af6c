#include "cli/logger_run.h"

#include "cli/logger_publishing.h"
#include "cli/output_target.h"
#include "cli/row_file.h"
#include "cli/row_writer.h"
#include "cli/run_summary.h"
#include "decode/unit_glyphs.h"
#include "link/com_port_driver.h"
#include "link/hid/hid_platform.h"
#include "link/hid/usb_cable_link.h"
#include "link/serial_link_supervisor.h"
#include "records/journal.h"
#include "records/records_journal.h"
#include "session/meter_session.h"
#include "session/publishing_sink.h"

#include <QDateTime>
#include <QRegularExpression>

#include <limits>

namespace {

/** The chart's points the logger keeps before letting them go. */
constexpr qsizetype kChartPointsKept = 1024;
/** A run that decoded nothing for this long says so, once. */
constexpr int kSilenceMs = 5000;
/** How long the end of a run waits for the journal to take its last rows. */
constexpr int kJournalWaitMs = 10000;
/** How long the end of a run lets a connected broker take the rows in flight. */
constexpr int kPublishDrainMs = 3000;

/** What a message about an output that failed adds: where the run's rows are, and how to get them. */
QString keptInJournal(qint64 rows, const Journal& journal)
{
    if (!journal.isWorking())
        return QStringLiteral("; the journal cannot be written either");
    return (rows == 1 ? QStringLiteral("; the run's 1 row is kept in the journal")
                      : QStringLiteral("; the run's %1 rows are kept in the journal").arg(rows))
        + QStringLiteral(" (brenmoor5082-log --recover FILE)");
}

/** COM1..COM4 (any case) as a port number, or nothing for a device path. */
std::optional<TComPortNumber> comPortNumber(const QString& name)
{
    static const QRegularExpression com(
        QStringLiteral("^COM([1-4])$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    return static_cast<TComPortNumber>(m.captured(1).toInt() - 1);
}

} // namespace

LoggerRun::LoggerRun(
    const LoggerOptions& options, std::FILE* err, std::unique_ptr<HidPlatform> hidPlatform, QObject* parent)
    : QObject(parent)
    , options_(options)
    , err_(err)
    , status_(err, !options.quiet && StatusLine::stderrIsTerminal())
    , hidPlatform_(std::move(hidPlatform))
    , summary_(std::make_unique<RunSummary>(err,
          options.summary.value_or(!options.quiet && StatusLine::stderrIsTerminal()), options.summaryFile))
{
}

LoggerRun::~LoggerRun() = default;

ReadingPipeline& LoggerRun::pipeline()
{
    return session_->pipeline();
}

void LoggerRun::sayLine(const QString& line)
{
    status_.clear();
    std::fprintf(err_, "brenmoor5082-log: %s\n", qPrintable(line));
    std::fflush(err_);
}

void LoggerRun::say(const QString& line)
{
    if (!options_.quiet)
        sayLine(line);
}

void LoggerRun::sayError(const QString& line)
{
    sayLine(line);
}

std::optional<int> LoggerRun::start()
{
    // A run that cannot keep its rows should not touch the meter; the file
    // itself is replaced only once the link is open, so a run that cannot
    // open its port leaves an existing file as it was.
    if (const auto refused = checkOutput(options_.output, options_.format)) {
        sayError(refused->message);
        return refused->exitCode;
    }

    session_ = std::make_unique<MeterSession>(options_.variant, options_.variantName);
    MeterSession& s = *session_;
    Journal& journal = s.journal();
    const Journal::OpenResult opened = journal.open();
    if (opened.outcome != Journal::OpenResult::Outcome::Opened)
        sayError(opened.message);
    connect(&journal, &Journal::failed, this, [this](const QString& path, const QString& reason) {
        sayError(QStringLiteral("the journal %1 cannot be written (%2); rows are kept in memory and retried")
                     .arg(path, reason));
    });
    connect(&journal, &Journal::working, this,
        [this](const QString& path) { say(QStringLiteral("the journal %1 works again").arg(path)); });

    // The options are the session's settings; the rows come here.
    s.setRecordSink(this);
    s.setDecimalPointIsDot(true);
    if (options_.verdict()) {
        s.setHighLimitText(*options_.high);
        s.setLowLimitText(*options_.low);
    }
    s.setSampling(true);
    s.setLogRepeats(!options_.noRepeat);
    s.setIntervalText(QString::number(options_.intervalSeconds));
    s.setRecordLimit(options_.limit > 0 ? qint32(options_.limit) : std::numeric_limits<qint32>::max());
    connect(&s, &MeterSession::readingError, this, &LoggerRun::sayError);
    connect(&s.pipeline().log(), &ReadingLog::limitReached, this, [this](qint32 limit) {
        say(QStringLiteral("record limit of %1 rows reached").arg(limit));
        // Not from inside the decoder that logged the last row.
        QTimer::singleShot(0, this, [this] { finish(LoggerExit::Ok); });
    });
    connect(&s, &MeterSession::readingDecoded, this, [this] {
        linkUp_ = true;
        decodedAny_ = true;
        // The chart is the window's: its points are let go so that memory stays flat.
        ChartPager& chart = session_->pipeline().chart();
        if (chart.pointCount() >= kChartPointsKept)
            chart.BtNewClick();
    });
    connect(&s, &MeterSession::linkLost, this, [this](MeterSession::Transport, const QDateTime& when) {
        linkUp_ = false;
        linkLost(when);
    });
    connect(&s, &MeterSession::linkBack, this,
        [this](MeterSession::Transport, const QDateTime& when) { linkBack(when); });

    if (const auto failed = options_.usb ? openUsb() : openSerial())
        return failed;
    writer_ = makeRowWriter(options_.format);
    if (writer_) {
        writer_->setVerdictColumn(options_.verdict());
        const bool opened = writer_->open(
            options_.output,
            [this] { say(QStringLiteral("waiting for a reader of the FIFO %1").arg(options_.output)); },
            options_.append);
        if (!opened && writer_->readerLeft()) {
            say(QStringLiteral("the reader of %1 went away before the first row")
                    .arg(outputName(options_.output)));
            return LoggerExit::Ok;
        }
        if (!opened) {
            sayError(writer_->errorText());
            return LoggerExit::RuntimeError;
        }
    }

    RecordsJournal& records = session_->recordsJournal();
    records.beginTable(
        options_.output == QLatin1String("-") ? QStringLiteral("(standard output)") : options_.output, 0);
    records.setSource(devicePath_);
    if (options_.publish)
        publishing_ = startLoggerPublishing(
            *options_.publish, session_->journal(), records.currentLog(),
            [this](const QString& line) { say(line); }, [this](const QString& line) { sayError(line); });

    session_->startTimers();
    if (options_.durationMs > 0) {
        durationTimer_.setSingleShot(true);
        connect(&durationTimer_, &QTimer::timeout, this, &LoggerRun::stop);
        durationTimer_.start(std::chrono::milliseconds(options_.durationMs));
    }
    silenceTimer_.setSingleShot(true);
    connect(&silenceTimer_, &QTimer::timeout, this, &LoggerRun::noteSilence);
    silenceTimer_.start(kSilenceMs);
    connect(&statusTimer_, &QTimer::timeout, this, [this] { updateStatus(); });
    if (status_.enabled())
        statusTimer_.start(500);
    say(QStringLiteral("logging %1 to %2; journal %3")
            .arg(devicePath_, outputName(options_.output), session_->journal().path()));
    updateStatus(true);
    return std::nullopt;
}

void LoggerRun::noteSilence()
{
    if (decodedAny_ || finishing_)
        return;
    const QString seconds = QString::number(kSilenceMs / 1000);
    if (options_.usb)
        say(QStringLiteral("no reading decoded from the USB cable in %1 s: is the meter on and sending, and "
                           "--variant (%2) the meter's?")
                .arg(seconds, options_.variantName));
    else if (bytesReceived_ > 0)
        say(QStringLiteral("no reading decoded from %1 in %2 s, though %3 bytes came in: is --variant (%4) "
                           "the meter's?")
                .arg(devicePath_, seconds)
                .arg(bytesReceived_)
                .arg(options_.variantName));
    else
        say(QStringLiteral("nothing received from %1 in %2 s: is the meter on, its RS-232 sending on, and "
                           "this its port?")
                .arg(devicePath_, seconds));
}

std::optional<int> LoggerRun::openSerial()
{
    // The serial link: a COMn name as in the window, or any device path.
    TComPortDriver& driver = session_->serialDriver();
    if (const auto com = comPortNumber(options_.port))
        driver.setComPort(*com);
    else
        driver.setChosenDevice(options_.port);
    connect(session_.get(), &MeterSession::serialBytesReceived, this,
        [this](qsizetype bytes) { bytesReceived_ += bytes; });
    if (!session_->startSerial()) {
        sayError(session_->serialLink().openError().message(SerialOpenError::Advice::CommandLine));
        return LoggerExit::CannotOpen;
    }
    linkOpen_ = true;
    devicePath_ = session_->serialLink().devicePath();
    connect(session_.get(), &MeterSession::serialReopenFailed, this, [this](const SerialOpenError& error) {
        sayError(error.message(SerialOpenError::Advice::CommandLine));
    });
    return std::nullopt;
}

std::optional<int> LoggerRun::openUsb()
{
    // The cable is started for the whole run; its messages go to standard error.
    try {
        session_->openUsb(std::move(hidPlatform_));
    } catch (const std::exception& e) {
        sayError(QString::fromUtf8(e.what()));
        return LoggerExit::CannotOpen;
    }
    connect(session_.get(), &MeterSession::usbProblem, this, &LoggerRun::sayError);
    connect(session_.get(), &MeterSession::usbInformation, this, &LoggerRun::sayError);
    connect(session_.get(), &MeterSession::usbStopped, this, [this] {
        // The watchdog gave the cable up: no meter data for a long time.
        if (!finishing_ && linkOpen_)
            meterSilent();
    });
    if (session_->usbLink()->DevListSelected() < 0) {
        sayError(QStringLiteral("no USB cable named \"%1\" is plugged in").arg(UsbCableLink::cableName()));
        return LoggerExit::CannotOpen;
    }
    devicePath_ = QStringLiteral("the USB cable");
    session_->startUsb();
    if (!session_->usbStarted()) // the cable could not be configured; it has said why
        return LoggerExit::CannotOpen;
    linkOpen_ = true;
    return std::nullopt;
}

void LoggerRun::meterSilent()
{
    linkOpen_ = false;
    if (options_.exitOnLoss) {
        QTimer::singleShot(0, this, [this] { finish(LoggerExit::RuntimeError); });
        return;
    }
    // Keep trying, as a user would press "USB Connect" again.
    QTimer::singleShot(1000, this, [this] {
        if (finishing_)
            return;
        session_->startUsb();
        linkOpen_ = session_->usbStarted();
    });
}

void LoggerRun::linkLost(const QDateTime& when)
{
    linkUp_ = false;
    linkOpen_ = false;
    if (options_.exitOnLoss) {
        sayError(QStringLiteral("lost %1 at %2").arg(devicePath_, when.toString(Qt::ISODate)));
        QTimer::singleShot(0, this, [this] { finish(LoggerExit::RuntimeError); });
        return;
    }
    say(QStringLiteral("lost %1 at %2; waiting for it to come back")
            .arg(devicePath_, when.toString(Qt::ISODate)));
}

void LoggerRun::linkBack(const QDateTime& when)
{
    linkOpen_ = true;
    say(QStringLiteral("%1 is back at %2; logging goes on").arg(devicePath_, when.toString(Qt::ISODate)));
}

void LoggerRun::appendRecord(const LoggedRow& row)
{
    // Frames that came in the same read as the last row a run takes, or
    // after its output failed, are not logged: --count gives exactly N rows.
    if (!accepting_)
        return;
    LoggedRow judged = row;
    judged.verdict = options_.verdict() ? session_->pipeline().view().judgeText() : QString();
    session_->recordsJournal().rowAppended(judged);
    if (publishing_)
        publishing_->rowLogged(judged);
    ++rows_;
    summary_->add(row);
    lastReading_ = QStringLiteral("%1 %2 %3 %4")
                       .arg(row.value, UnitGlyphs::toDisplay(row.unit), row.acDc, row.autoText)
                       .simplified();
    if (!writeRow(row)) {
        accepting_ = false;
        // Not from inside the decoder that logged the row.
        QTimer::singleShot(
            0, this, [this] { finish(readerLeft_ ? LoggerExit::Ok : LoggerExit::RuntimeError); });
        return;
    }
    updateStatus();
    if (options_.count > 0 && rows_ >= options_.count) {
        accepting_ = false;
        QTimer::singleShot(0, this, [this] { finish(LoggerExit::Ok); });
    }
}

bool LoggerRun::writeRow(const LoggedRow& row)
{
    if (!writer_)
        return true;
    if (writer_->write(row, session_->pipeline().view().judgeText())) {
        ++rowsWritten_;
        return true;
    }
    if (writer_->readerLeft()) {
        // As `yes | head` ends: the reader had what it wanted.
        readerLeft_ = true;
        say(QStringLiteral("the reader of %1 went away after %2 rows; logging ends")
                .arg(outputName(options_.output))
                .arg(rowsWritten_));
        return false;
    }
    writeFailed_ = true;
    sayError(writer_->errorText() + keptInJournal(rows_, session_->journal()));
    return false;
}

QString LoggerRun::linkText() const
{
    if (!linkOpen_)
        return QStringLiteral("waiting for %1").arg(devicePath_);
    return linkUp_ ? QStringLiteral("receiving") : QStringLiteral("no frames");
}

void LoggerRun::updateStatus(bool force)
{
    status_.update({ rows_, lastReading_, linkText() }, force);
}

void LoggerRun::stop()
{
    finish(writeFailed_ ? LoggerExit::RuntimeError : LoggerExit::Ok);
}

bool LoggerRun::saveAtEnd(QString* error)
{
    if (writer_) {
        if (writeFailed_ || readerLeft_)
            return false;
        if (!writer_->close()) {
            *error = writer_->errorText();
            return false;
        }
        return true;
    }
    // Text and Paradox files are written from the journal's rows.
    Journal& journal = session_->journal();
    return writeRowsToFile(
        journal.rows(session_->recordsJournal().currentLog()), options_.output, options_.format, error);
}

void LoggerRun::finish(int exitCode)
{
    if (finishing_)
        return;
    finishing_ = true;
    accepting_ = false;
    durationTimer_.stop();
    statusTimer_.stop();
    silenceTimer_.stop();
    if (session_)
        session_->stopLinks(); // the port closes, the cable's reports stop
    updateStatus(true);
    status_.finish();
    if (QString error; !summary_->finish(&error)) {
        sayError(error);
        exitCode = LoggerExit::RuntimeError;
    }
    if (!session_) {
        emit finished(exitCode);
        return;
    }

    RecordsJournal& records = session_->recordsJournal();
    Journal& journal = session_->journal();
    records.stopped();
    QString error;
    if (saveAtEnd(&error)) {
        records.saved();
    } else if (readerLeft_) {
        // What the reader had taken is kept; the rest stays for --recover.
        journal.markSaved(records.currentLog(), rowsWritten_);
    } else if (!writeFailed_) {
        sayError(error + keptInJournal(rows_, journal));
        exitCode = LoggerExit::RuntimeError;
    }
    if (writeFailed_)
        exitCode = LoggerExit::RuntimeError;
    if (publishing_) // what the broker did not take waits in the journal for the next run
        publishing_->drain(kPublishDrainMs);
    publishing_.reset();
    // The rows must be in the journal before the program says it is done.
    if (!journal.waitForCommitted(kJournalWaitMs)) {
        if (const qint64 lost = journal.pendingRows(); lost > 0) {
            sayError(QStringLiteral("the journal %1 cannot be written (%2): the last %3 rows of this run are "
                                    "in no file")
                         .arg(journal.path(), journal.problem())
                         .arg(lost));
            exitCode = LoggerExit::RuntimeError;
        }
    }
    journal.close();
    emit finished(exitCode);
}
