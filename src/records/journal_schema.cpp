/*
 * Creates the journal's tables and carries journals of layouts 1 and 2 forward to the current
 * layout. create() runs the statements of kTables in order and leaves the transaction to its
 * caller. upgradeFromVersion1 renames the old tables aside, creates the new ones, copies logs and
 * then rows, drops the old tables and records the version, all in one BEGIN IMMEDIATE transaction
 * that is rolled back and rethrown on a JournalStoreError. upgradeFromVersion2 adds columns and
 * the publishing tables in the same way. addMissingTables and usePageSize have no transaction of
 * their own, and usePageSize must not run inside one, because SQLite refuses VACUUM within a
 * transaction.
 */
#include "records/journal_schema.h"

#include "records/journal_sql.h"
#include "records/journal_store.h"

#include <QHash>

namespace {

/**
 * Added to journals of layout 3 when missing; older programs pass them by.
 * moved_runs: rows restored into a later log keep the run id of the log
 * they were logged in. publish_skips: rows a broker took under their
 * earlier place, which it does not get again from the later one.
 */
const char* const kMovedRuns = "CREATE TABLE IF NOT EXISTS moved_runs ("
                               " log INTEGER NOT NULL,"
                               " first INTEGER NOT NULL,"
                               " last INTEGER NOT NULL,"
                               " run TEXT NOT NULL,"
                               " PRIMARY KEY (log, first)) WITHOUT ROWID";
// The key includes last, so two skipped ranges that start at the same place but end at different
// ones are both kept.
const char* const kPublishSkips = "CREATE TABLE IF NOT EXISTS publish_skips ("
                                  " key TEXT NOT NULL,"
                                  " log INTEGER NOT NULL,"
                                  " first INTEGER NOT NULL,"
                                  " last INTEGER NOT NULL,"
                                  " PRIMARY KEY (key, log, first, last)) WITHOUT ROWID";

/** Added in layout 3: which logs publish to which broker, and how far each broker acknowledged. */
const char* const kPublishTables[] = {
    "CREATE TABLE publish_logs ("
    " key TEXT NOT NULL,"
    " log INTEGER NOT NULL,"
    " PRIMARY KEY (key, log)) WITHOUT ROWID",
    "CREATE TABLE publish_cursors ("
    " key TEXT PRIMARY KEY,"
    " log INTEGER NOT NULL,"
    " seq INTEGER NOT NULL)",
    kMovedRuns,
    kPublishSkips,
};

// create() runs these in this order. publish_logs and publish_cursors have no IF NOT EXISTS, so
// create() expects a file that lacks them. Sharing kPublishTables keeps create() and
// upgradeFromVersion2 on the same statements.
const char* const kTables[] = {
    "CREATE TABLE logs ("
    " id INTEGER PRIMARY KEY,"
    " handle INTEGER NOT NULL UNIQUE,"
    " started TEXT NOT NULL,"
    " started_ms INTEGER NOT NULL,"
    " source TEXT NOT NULL DEFAULT '',"
    " variant TEXT NOT NULL DEFAULT '',"
    " table_path TEXT NOT NULL DEFAULT '',"
    " owner TEXT NOT NULL DEFAULT '',"
    " run TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE rows ("
    " log INTEGER NOT NULL,"
    " seq INTEGER NOT NULL,"
    " stamp INTEGER,"
    " utc_offset INTEGER NOT NULL,"
    " no INTEGER NOT NULL,"
    " dc_ac TEXT NOT NULL,"
    " value TEXT NOT NULL,"
    " unit TEXT NOT NULL,"
    " auto TEXT NOT NULL,"
    " nval REAL NOT NULL,"
    " chart REAL NOT NULL,"
    " frame BLOB NOT NULL,"
    " verdict TEXT,"
    " PRIMARY KEY (log, seq)) WITHOUT ROWID",
    "CREATE TABLE marks ("
    " log INTEGER NOT NULL,"
    " upto INTEGER NOT NULL,"
    " state INTEGER NOT NULL,"
    " PRIMARY KEY (log, upto)) WITHOUT ROWID",
    kPublishTables[0],
    kPublishTables[1],
    kPublishTables[2],
    kPublishTables[3],
};

/** Copies the rows of layout 1 in order, numbering them per log and turning their states into marks. */
void copyVersion1Rows(const QSqlDatabase& db)
{
    // Each old log id became the handle of a new log, so this maps an old rows_v1.log straight to
    // the new id.
    QHash<qint64, qint64> numberOf; // handle -> id
    QSqlQuery logs = JournalSql::prepare(db, QStringLiteral("SELECT id, handle FROM logs"));
    JournalSql::exec(logs);
    while (logs.next())
        numberOf.insert(logs.value(1).toLongLong(), logs.value(0).toLongLong());

    // Sorting by old log, then old id, keeps each log's rows together and in their original order.
    // That lets seq count 1, 2, 3 within a log and makes each run of equal states contiguous.
    QSqlQuery in = JournalSql::prepare(db,
        QStringLiteral("SELECT log, stamp, no, dc_ac, value, unit, auto, nval, chart, frame, state"
                       " FROM rows_v1 ORDER BY log, id"));
    QSqlQuery out = JournalSql::prepare(db,
        QStringLiteral("INSERT INTO rows (log, seq, stamp, utc_offset, no, dc_ac, value, unit, auto, nval, "
                       "chart, frame) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery mark
        = JournalSql::prepare(db, QStringLiteral("INSERT INTO marks (log, upto, state) VALUES (?, ?, ?)"));
    // log -1 means no row has been read yet; state 0 is an unsaved row, which gets no mark.
    qint64 log = -1;
    qint64 seq = 0;
    int state = 0;
    // The mark's upto is the seq of the run's last row. Example: one log with states 1, 1, 2, 0
    // gives marks (2, 1) and (3, 2), and row 4 stays unsaved because the final closeRun sees state
    // 0.
    auto closeRun = [&] {
        // A run of settled rows ends: one mark covers it.
        if (log < 0 || state == 0)
            return;
        mark.bindValue(0, log);
        mark.bindValue(1, seq);
        mark.bindValue(2, state);
        JournalSql::exec(mark);
    };
    JournalSql::exec(in);
    while (in.next()) {
        const qint64 rowLog = numberOf.value(in.value(0).toLongLong(), -1);
        const int rowState = in.value(10).toInt();
        // closeRun must run before log and state change, so that the mark carries the finished
        // run's log and last seq.
        if (rowLog != log || rowState != state) {
            closeRun();
            if (rowLog != log)
                seq = 0;
            log = rowLog;
            state = rowState;
        }
        ++seq;
        // A NULL stamp gives an invalid QDateTime, and a present one is parsed from its ISO text
        // with milliseconds.
        const QDateTime stamp
            = in.isNull(1) ? QDateTime() : QDateTime::fromString(in.value(1).toString(), Qt::ISODateWithMs);
        out.bindValue(0, log);
        out.bindValue(1, seq);
        out.bindValue(2, JournalSql::stampValue(stamp));
        out.bindValue(3, JournalSql::offsetMinutes(stamp));
        // Input columns 2 to 8 (no to chart) go to output positions 4 to 10, after log, seq, stamp
        // and offset.
        for (int i = 2; i <= 8; ++i)
            out.bindValue(i + 2, in.value(i));
        out.bindValue(11, JournalSql::frameValue(in.value(9).toString()));
        JournalSql::exec(out);
    }
    closeRun();
}

} // namespace

namespace JournalSchema {

// Has no transaction of its own: open() and upgradeFromVersion1 wrap it in theirs.
void create(const QSqlDatabase& db)
{
    for (const char* sql : kTables)
        JournalSql::exec(db, QLatin1String(sql));
}

void upgradeFromVersion1(const QSqlDatabase& db)
{
    // IMMEDIATE takes the write lock at once, so no other writer can act between the renames and
    // the copy.
    JournalSql::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (const char* sql : {
                 "DROP INDEX IF EXISTS rows_by_log",
                 "DROP INDEX IF EXISTS rows_unsaved",
                 "ALTER TABLE rows RENAME TO rows_v1",
                 "ALTER TABLE logs RENAME TO logs_v1",
             })
            JournalSql::exec(db, QLatin1String(sql));
        // The old tables are renamed first because the new ones reuse their names.
        create(db);
        // Ids are assigned in ascending order on the empty table, so sorting by start makes the
        // new ids follow start time. The old id is kept as the handle.
        JournalSql::exec(db,
            QStringLiteral(
                "INSERT INTO logs (handle, started, started_ms, source, variant, table_path, owner)"
                " SELECT id, started, started_ms, source, variant, table_path, owner FROM logs_v1"
                " ORDER BY started_ms, id"));
        // Rows whose log record is missing keep a log of their own.
        JournalSql::exec(db,
            QStringLiteral(
                "INSERT INTO logs (handle, started, started_ms)"
                " SELECT DISTINCT log, '', 0 FROM rows_v1 WHERE log NOT IN (SELECT id FROM logs_v1)"));
        // Must follow both log inserts, since copyVersion1Rows maps every row's old log through
        // logs.handle.
        copyVersion1Rows(db);
        JournalSql::exec(db, QStringLiteral("DROP TABLE rows_v1"));
        JournalSql::exec(db, QStringLiteral("DROP TABLE logs_v1"));
        // Records the current version rather than 2, because create() built the full current
        // layout.
        JournalSql::exec(db, QStringLiteral("PRAGMA user_version=%1").arg(version));
        JournalSql::exec(db, QStringLiteral("COMMIT"));
    } catch (const JournalStoreError&) {
        // A plain QSqlQuery is used instead of JournalSql::exec, so that a failing ROLLBACK cannot
        // throw over the error being rethrown.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

void upgradeFromVersion2(const QSqlDatabase& db)
{
    JournalSql::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // The defaults give existing logs an empty run id and existing rows a NULL verdict.
        JournalSql::exec(db, QStringLiteral("ALTER TABLE logs ADD COLUMN run TEXT NOT NULL DEFAULT ''"));
        JournalSql::exec(db, QStringLiteral("ALTER TABLE rows ADD COLUMN verdict TEXT"));
        // All four statements run here; the two with IF NOT EXISTS would also pass over tables
        // that already exist.
        for (const char* sql : kPublishTables)
            JournalSql::exec(db, QLatin1String(sql));
        JournalSql::exec(db, QStringLiteral("PRAGMA user_version=%1").arg(version));
        JournalSql::exec(db, QStringLiteral("COMMIT"));
    } catch (const JournalStoreError&) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

// IF NOT EXISTS makes this harmless on every open of a journal of the current layout.
void addMissingTables(const QSqlDatabase& db)
{
    JournalSql::exec(db, QLatin1String(kMovedRuns));
    JournalSql::exec(db, QLatin1String(kPublishSkips));
}

void usePageSize(const QSqlDatabase& db, int pageSize)
{
    // Nothing is done when the size already matches, so the VACUUM rebuild runs only once per
    // file.
    if (JournalSql::value(db, QStringLiteral("PRAGMA page_size")).toInt() == pageSize)
        return;
    // WAL keeps the page size; the rebuild runs with a rollback journal.
    try {
        JournalSql::exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        JournalSql::exec(db, QStringLiteral("PRAGMA page_size=%1").arg(pageSize));
        // VACUUM rewrites the whole file with the new page size.
        JournalSql::exec(db, QStringLiteral("VACUUM"));
    } catch (const JournalStoreError& e) {
        // A failure that is not damage, such as the file being busy, is swallowed and leaves the
        // old page size for a later start. Damage still propagates.
        if (e.damaged)
            throw;
    }
    // Runs after success and after a swallowed failure alike, so the file always goes back to WAL.
    JournalSql::exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
}

} // namespace JournalSchema
