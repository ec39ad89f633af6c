#pragma once

#include <QString>

class JournalStore;

/** A place in the journal: a log by its number in the file and a row by its place in the log. */
struct JournalPlace {
    qint64 log = 0;
    qint64 seq = 0;
};

/** What a publisher starts from: the number of the log it publishes and its broker's cursor. */
struct JournalPublishStart {
    qint64 log = 0; ///< the log's number in the file
    JournalPlace cursor; ///< the last row the broker acknowledged; (0, 0) for a broker new to this journal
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

} // namespace JournalPublishing
