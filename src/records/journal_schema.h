#pragma once

class QSqlDatabase;

/**
 * The tables of the journal, and the step from the older layout to them.
 *
 *   logs   one record per log: its short number (id), the id the program
 *          gave it (handle), start, source, variant, table and owner
 *   rows   the rows of every log, keyed by log and place in it (1, 2, 3, ...)
 *   marks  "the rows of this log up to here are saved / discarded / moved";
 *          rows after a log's last mark are unsaved
 *   publish_logs     the logs whose rows go to a broker, by the broker's key
 *   publish_cursors  per broker key, the last row (log, seq) it acknowledged
 *   moved_runs       rows restored into a log from an earlier one, with the
 *                    run id of the log they were logged in
 *   publish_skips    per broker key, rows of a log it took before they were
 *                    restored into that log
 *
 * Each log has a run id, unique beyond this file, that published rows carry
 * (restored rows carry the run id of the log they were logged in);
 * each row its verdict ("Pass", "Fail" or NULL).
 *
 * Every failing call throws JournalStoreError.
 */
namespace JournalSchema {

/** The layout this program writes, kept in PRAGMA user_version. */
constexpr int version = 3;

/** Creates the tables in an empty database, in a transaction of the caller's. */
void create(const QSqlDatabase& db);

/**
 * Rewrites a journal of layout 1 (a state on every row, an index beside
 * them) in this layout, keeping every log and every row with its state, in
 * one transaction: a failure leaves the file as it was.
 */
void upgradeFromVersion1(const QSqlDatabase& db);

/** Adds the run ids, verdicts and publishing tables to a journal of layout 2, in one transaction. */
void upgradeFromVersion2(const QSqlDatabase& db);

/** Adds the tables a journal of this layout may lack (they came later and change nothing else). */
void addMissingTables(const QSqlDatabase& db);

/**
 * Rebuilds the file with the journal's small pages when it has others (a
 * journal made by the older layout). Needs the file to itself; when another
 * program has it open this is left for a later start.
 */
void usePageSize(const QSqlDatabase& db, int pageSize);

} // namespace JournalSchema
