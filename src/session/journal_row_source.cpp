#include "session/journal_row_source.h"

#include "records/journal.h"
#include "records/logged_reading_fields.h"

#include <algorithm>

JournalRowSource::JournalRowSource(Journal& journal, QString key)
    : journal_(journal)
    , key_(std::move(key))
    , reader_(journal.path())
{
    cursorTimer_.setSingleShot(true);
    cursorTimer_.setInterval(cursorWriteMs);
    cursorTimer_.callOnTimeout([this] { writeCursor(); });
}

JournalRowSource::~JournalRowSource()
{
    writeCursor();
}

bool JournalRowSource::addLog(qint64 log)
{
    run_ = journal_.run(log);
    nextSeq_ = 1;
    const auto start = journal_.startPublishing(key_, log);
    if (!start) {
        // Rows of the log are told apart by place alone; no earlier cursor applies.
        fromFile_ = false;
        log_ = std::max<qint64>(log_ + 1, 1);
        return false;
    }
    const bool first = !fromFile_ && appended_ == 0;
    fromFile_ = true;
    log_ = start->log;
    if (first)
        stored_ = written_ = cursorOf(start->cursor);
    if (start->rows > 0) {
        // Rows this source never saw (restored into the log, or logged before
        // publishing began) come before the next: from the file, in order.
        // The tail would go on past them, so the file serves until it catches up.
        nextSeq_ = start->rows + 1;
        tail_.clear();
        inFile_ = cursorOf({ log_, start->rows });
    }
    return true;
}

void JournalRowSource::append(const LoggedRow& row)
{
    PublishRow out;
    out.cursor = cursorOf({ log_, nextSeq_++ });
    out.run = run_;
    out.fields = loggedReadingFields(row);
    lastCursor_ = out.cursor;
    ++appended_;
    tail_.push_back(std::move(out));
    // The oldest wait in the file instead.
    if (tail_.size() > size_t(tailRows) && fromFile_)
        tail_.pop_front();
}

qsizetype JournalRowSource::tailAfter(qint64 cursor) const
{
    if (tail_.empty() || tail_.back().cursor <= cursor)
        return -1;
    if (cursor + 1 == tail_.front().cursor)
        return 0;
    const auto found = std::lower_bound(
        tail_.cbegin(), tail_.cend(), cursor, [](const PublishRow& row, qint64 c) { return row.cursor < c; });
    if (found != tail_.cend() && found->cursor == cursor)
        return (found - tail_.cbegin()) + 1;
    return -1;
}

QList<PublishRow> JournalRowSource::rowsAfter(qint64 cursor, int limit)
{
    QList<PublishRow> out;
    qsizetype next = tailAfter(cursor);
    if (next < 0 && !fromFile_) {
        // Memory only: the tail is all there is.
        next = std::upper_bound(tail_.cbegin(), tail_.cend(), cursor, [](qint64 c, const PublishRow& row) {
            return c < row.cursor;
        }) - tail_.cbegin();
    } else if (next < 0) {
        for (JournalRowReader::Row& row : reader_.rowsAfter(key_, placeOf(cursor), limit)) {
            PublishRow published;
            published.cursor = cursorOf(row.place);
            published.run = row.run;
            published.fields = loggedReadingFields(row.row);
            out.append(std::move(published));
        }
        const qint64 at = out.isEmpty() ? cursor : out.constLast().cursor;
        next = tailAfter(at);
        // The file holds nothing after the cursor: the first row of a newer
        // log, in memory only yet, comes next.
        const JournalPlace front = tail_.empty() ? JournalPlace {} : placeOf(tail_.front().cursor);
        if (next < 0 && out.size() < limit && front.seq == 1 && front.log > placeOf(at).log)
            next = 0;
        // The file was read to its end and held every row before the tail:
        // the rows between are ones this broker took before they were restored.
        if (next < 0 && out.size() < limit && !tail_.empty() && tail_.front().cursor == inFile_ + 1
            && at <= inFile_)
            next = 0;
    }
    for (qsizetype i = next; i >= 0 && i < qsizetype(tail_.size()) && out.size() < limit; ++i)
        out.append(tail_[i]);
    return out;
}

void JournalRowSource::storeCursor(qint64 cursor)
{
    stored_ = cursor;
    while (!tail_.empty() && tail_.front().cursor <= cursor)
        tail_.pop_front();
    if (fromFile_ && !cursorTimer_.isActive())
        cursorTimer_.start();
}

void JournalRowSource::writeCursor()
{
    cursorTimer_.stop();
    if (!fromFile_ || stored_ == written_)
        return;
    journal_.storeCursor(key_, placeOf(stored_));
    written_ = stored_;
}
