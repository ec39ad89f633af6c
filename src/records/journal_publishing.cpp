/*
 * Keeps publishing state in SQL tables. publish_logs pairs a key with the logs it publishes, and
 * publish_cursors holds each key's last acknowledged place. publish_skips lists row ranges a key
 * must not publish again, and moved_runs records the run of rows restored from another log. addLog
 * and storeCursor are small writes. rowsMoved, called before rows move, carries their run ids and
 * each key's acknowledged rows over to the new places. It then lists the new log under a key only
 * if some moved row remains to publish.
 */
#include "records/journal_publishing.h"

#include "records/journal_sql.h"
#include "records/journal_store.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace {

/** Adds the log numbered @p log under @p key; true when it was not there yet. */
bool addLogNumber(const QSqlDatabase& db, const QString& key, qint64 log)
{
    QSqlQuery add = JournalSql::prepare(
        db, QStringLiteral("INSERT OR IGNORE INTO publish_logs (key, log) VALUES (?, ?)"));
    add.bindValue(0, JournalSql::text(key));
    add.bindValue(1, log);
    JournalSql::exec(add);
    // INSERT OR IGNORE changes no row when the pair is already listed; the cursor is then left
    // alone.
    if (add.numRowsAffected() <= 0)
        return false;
    // A newly listed log pulls back any cursor at or beyond its number to its start: cursor (7,
    // 40) and new log 7 give (7, 0), so all rows of the new log 7 are published.
    QSqlQuery reset = JournalSql::prepare(
        db, QStringLiteral("UPDATE publish_cursors SET log = ?, seq = 0 WHERE key = ? AND log >= ?"));
    reset.bindValue(0, log);
    reset.bindValue(1, JournalSql::text(key));
    reset.bindValue(2, log);
    JournalSql::exec(reset);
    return true;
}

JournalPlace cursorOf(const QSqlDatabase& db, const QString& key)
{
    QSqlQuery cursor
        = JournalSql::prepare(db, QStringLiteral("SELECT log, seq FROM publish_cursors WHERE key = ?"));
    cursor.bindValue(0, JournalSql::text(key));
    JournalSql::exec(cursor);
    // A key with no cursor row gets (0, 0), before every row.
    if (cursor.next())
        return { cursor.value(0).toLongLong(), cursor.value(1).toLongLong() };
    return {};
}

/** The rows of @p log between @p first and @p last that @p key does not publish, in order. */
QList<SeqRange> skippedRanges(
    const QSqlDatabase& db, const QString& key, qint64 log, qint64 first, qint64 last)
{
    QList<SeqRange> out;
    if (first > last)
        return out;
    QSqlQuery q = JournalSql::prepare(db,
        QStringLiteral(
            "SELECT first, last FROM publish_skips WHERE key = ? AND log = ? AND last >= ? AND first <= ?"
            " ORDER BY first"));
    q.bindValue(0, JournalSql::text(key));
    q.bindValue(1, log);
    q.bindValue(2, first);
    q.bindValue(3, last);
    JournalSql::exec(q);
    while (q.next())
        out.append({ std::max(first, q.value(0).toLongLong()), std::min(last, q.value(1).toLongLong()) });
    return out;
}

} // namespace

namespace JournalPublishing {

JournalPublishStart addLog(JournalStore& store, const QString& key, qint64 handle)
{
    const QSqlDatabase& db = store.database();
    JournalPublishStart start;
    start.log = store.logNumber(handle);
    addLogNumber(db, key, start.log);
    // The cursor is read after the log is added, so it reflects any reset that adding made.
    start.cursor = cursorOf(db, key);
    start.rows = store.lastRow(start.log);
    return start;
}

void storeCursor(JournalStore& store, const QString& key, const JournalPlace& cursor)
{
    QSqlQuery q = JournalSql::prepare(store.database(),
        QStringLiteral("INSERT INTO publish_cursors (key, log, seq) VALUES (?, ?, ?)"
                       " ON CONFLICT (key) DO UPDATE SET log = excluded.log, seq = excluded.seq"));
    q.bindValue(0, JournalSql::text(key));
    q.bindValue(1, cursor.log);
    q.bindValue(2, cursor.seq);
    JournalSql::exec(q);
}

void rowsMoved(JournalStore& store, const JournalPlace& from, qint64 count, const JournalPlace& to)
{
    if (count <= 0)
        return;
    const QSqlDatabase& db = store.database();
    // Example: from (4, 10), count 3 and to (9, 25) move rows 11..13 of log 4 to places 26..28 of
    // log 9, a shift of 15.
    const qint64 first = from.seq + 1;
    const qint64 last = from.seq + count;
    const qint64 shift = to.seq - from.seq;

    // The rows keep their run: the old log's own, or the one they brought into it.
    QSqlQuery ownRun = JournalSql::prepare(db, QStringLiteral("SELECT run FROM logs WHERE id = ?"));
    ownRun.bindValue(0, from.log);
    JournalSql::exec(ownRun);
    const QString own = ownRun.next() ? ownRun.value(0).toString() : QString();
    QSqlQuery keep = JournalSql::prepare(
        db, QStringLiteral("INSERT OR REPLACE INTO moved_runs (log, first, last, run) VALUES (?, ?, ?, ?)"));
    const auto keepRun = [&](qint64 a, qint64 b, const QString& run) {
        keep.bindValue(0, to.log);
        keep.bindValue(1, a + shift);
        keep.bindValue(2, b + shift);
        keep.bindValue(3, JournalSql::text(run));
        JournalSql::exec(keep);
    };
    // Pieces already moved into the old log keep the run they brought, and the gaps take the old
    // log's own run. For rows 11..13 with moved_runs 12..12, row 11 takes the own run, row 12 its
    // recorded run, and row 13 the own run.
    qint64 next = first;
    for (const auto& [range, run] : JournalPublishing::movedRuns(db, from.log, first, last)) {
        if (range.first > next)
            keepRun(next, range.first - 1, own);
        keepRun(range.first, range.last, run);
        next = range.last + 1;
    }
    if (next <= last)
        keepRun(next, last, own);

    QSqlQuery keys
        = JournalSql::prepare(db, QStringLiteral("SELECT key FROM publish_logs WHERE log = ? ORDER BY key"));
    keys.bindValue(0, from.log);
    JournalSql::exec(keys);
    QStringList publishing;
    while (keys.next())
        publishing.append(keys.value(0).toString());
    QSqlQuery skip = JournalSql::prepare(db,
        QStringLiteral("INSERT OR IGNORE INTO publish_skips (key, log, first, last) VALUES (?, ?, ?, ?)"));
    for (const QString& key : publishing) {
        const auto skipRows = [&](qint64 a, qint64 b) {
            skip.bindValue(0, JournalSql::text(key));
            skip.bindValue(1, to.log);
            skip.bindValue(2, a + shift);
            skip.bindValue(3, b + shift);
            JournalSql::exec(skip);
            return b - a + 1;
        };
        // What the broker acknowledged comes first: its cursor is a place in order.
        const JournalPlace cursor = cursorOf(db, key);
        // taken counts the moved rows the key already acknowledged. A cursor in a later log means
        // all of them, one in an earlier log means none, and one in the same log means cursor.seq
        // - from.seq clamped to 0..count. Cursor (4, 12) with from (4, 10) and count 3 gives 2.
        const qint64 taken = cursor.log > from.log ? count
            : cursor.log == from.log               ? std::clamp(cursor.seq - from.seq, qint64(0), count)
                                                   : 0;
        qint64 skipped = taken > 0 ? skipRows(first, first + taken - 1) : 0;
        // Rows it took before they came into the old log are not its to take again either.
        for (const SeqRange& range : skippedRanges(db, key, from.log, first + taken, last))
            skipped += skipRows(range.first, range.last);
        // Only when some moved row is still unpublished is the new log listed under the key, which
        // may reset its cursor as addLogNumber does.
        if (skipped < count)
            addLogNumber(db, key, to.log);
    }
}

QList<std::pair<SeqRange, QString>> movedRuns(const QSqlDatabase& db, qint64 log, qint64 first, qint64 last)
{
    QSqlQuery q = JournalSql::prepare(db,
        QStringLiteral("SELECT first, last, run FROM moved_runs WHERE log = ? AND last >= ? AND first <= ?"
                       " ORDER BY first"));
    q.bindValue(0, log);
    q.bindValue(1, first);
    q.bindValue(2, last);
    JournalSql::exec(q);
    QList<std::pair<SeqRange, QString>> out;
    while (q.next())
        out.append({ { std::max(first, q.value(0).toLongLong()), std::min(last, q.value(1).toLongLong()) },
            q.value(2).toString() });
    return out;
}

} // namespace JournalPublishing
