/*
 * Couples a JournalRowSource with a ReadingPublisher. start adds the log to the source first and
 * only then makes and starts the publisher, whose notice and status signals are passed on. Later
 * logs and rows go to the source and nudge the publisher when one exists. drain runs a local event
 * loop until the publisher's acknowledged cursor reaches the last appended row.
 */
#include "session/publishing_sink.h"

#include "publish/reading_publisher.h"
#include "records/journal.h"
#include "session/journal_row_source.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

PublishingSink::PublishingSink(const PublishSettings& settings, Journal& journal, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , source_(std::make_unique<JournalRowSource>(journal, settings.cursorKey()))
{
}

PublishingSink::~PublishingSink()
{
    // The publisher reads source_, so it is destroyed first.
    publisher_.reset();
    source_.reset();
}

bool PublishingSink::start(qint64 log)
{
    const bool kept = source_->addLog(log);
    // The publisher reads the stored cursor when made, so it comes second.
    publisher_ = std::make_unique<ReadingPublisher>(settings_, *source_);
    connect(publisher_.get(), &ReadingPublisher::notice, this, &PublishingSink::notice);
    connect(publisher_.get(), &ReadingPublisher::statusChanged, this, &PublishingSink::statusChanged);
    publisher_->start();
    return kept;
}

void PublishingSink::logStarted(qint64 log)
{
    source_->addLog(log);
    // Rows the log already holds, if any, are read from the journal.
    if (publisher_)
        publisher_->rowsAdded(0);
}

void PublishingSink::rowLogged(const LoggedRow& row)
{
    source_->append(row);
    if (publisher_)
        publisher_->rowsAdded();
}

PublishStatus PublishingSink::status() const
{
    return publisher_ ? publisher_->status() : PublishStatus {};
}

bool PublishingSink::drain(int ms)
{
    const auto done = [this] {
        // Done when nothing publishes, no row was appended through the source, or the acknowledged
        // cursor has reached the last appended one.
        return !publisher_ || source_->appended() == 0
            || publisher_->status().cursor >= source_->lastCursor();
    };
    const QDeadlineTimer deadline(ms);
    // Waiting ends early when the broker goes offline; each round lets the event loop run about 10
    // ms.
    while (!done() && publisher_->status().online && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}
