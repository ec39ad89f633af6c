#pragma once

#include <QList>
#include <QString>

#include <utility>

class JournalStore;
class QSqlDatabase;

/** A place in the journal: a log by its number in the file and a row by its place in the log. */
struct JournalPlace {
    qint64 log = 0;
    qint64 seq = 0;
};

/** Places first to last of a log. */
struct SeqRange {
    qint64 first = 0;
    qint64 last = 0;
};

/** What a publisher starts from: the number of the log it publishes and its broker's cursor. */
struct JournalPublishStart {
    qint64 log = 0; ///< the log's number in the file
    JournalPlace cursor; ///< the last row the broker acknowledged; (0, 0) for a broker new to this journal
    qint64 rows
        = 0; ///< the place of the log's last row so far: rows logged or restored before publishing began
};

/**
 * The journal's side of store and forward: which logs publish to which
 * broker (by its key, see PublishSettings::cursorKey()) and the cursor of
 * each. A cursor orders rows by log number, then place. Runs on the
 * journal's worker thread, inside its transactions; throws JournalStoreError.
 */
namespace JournalPublishing {

/**
 * Adds the log @p handle to the logs publishing under @p key and returns
 * where publishing starts. A cursor left at or beyond a new log's number
 * belonged to a log pruned since, whose number SQLite gave again: it is
 * moved to the start of the new log, so none of its rows is skipped.
 */
JournalPublishStart addLog(JournalStore& store, const QString& key, qint64 handle);

/** Stores the cursor of @p key. */
void storeCursor(JournalStore& store, const QString& key, const JournalPlace& cursor);

/**
 * @p count rows after @p from are being moved to follow @p to (rows restored
 * into a later log); call before they move. They keep the run id of the log
 * they were logged in. Every broker the old log publishes to keeps what it
 * has: the moved rows it already acknowledged are not published again from
 * their new place, and the others are, from there, once.
 */
void rowsMoved(JournalStore& store, const JournalPlace& from, qint64 count, const JournalPlace& to);

/** The rows of @p log between @p first and @p last that came from an earlier log, with their run ids, in
 * order. */
QList<std::pair<SeqRange, QString>> movedRuns(const QSqlDatabase& db, qint64 log, qint64 first, qint64 last);

} // namespace JournalPublishing
