#include "records/journal_publishing.h"

#include "records/journal_sql.h"
#include "records/journal_store.h"

namespace JournalPublishing {

JournalPublishStart addLog(JournalStore& store, const QString& key, qint64 handle)
{
    const QSqlDatabase& db = store.database();
    JournalPublishStart start;
    start.log = store.logNumber(handle);
    QSqlQuery add = JournalSql::prepare(
        db, QStringLiteral("INSERT OR IGNORE INTO publish_logs (key, log) VALUES (?, ?)"));
    add.bindValue(0, JournalSql::text(key));
    add.bindValue(1, start.log);
    JournalSql::exec(add);
    if (add.numRowsAffected() > 0) {
        QSqlQuery reset = JournalSql::prepare(
            db, QStringLiteral("UPDATE publish_cursors SET log = ?, seq = 0 WHERE key = ? AND log >= ?"));
        reset.bindValue(0, start.log);
        reset.bindValue(1, JournalSql::text(key));
        reset.bindValue(2, start.log);
        JournalSql::exec(reset);
    }
    QSqlQuery cursor
        = JournalSql::prepare(db, QStringLiteral("SELECT log, seq FROM publish_cursors WHERE key = ?"));
    cursor.bindValue(0, JournalSql::text(key));
    JournalSql::exec(cursor);
    if (cursor.next())
        start.cursor = { cursor.value(0).toLongLong(), cursor.value(1).toLongLong() };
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

} // namespace JournalPublishing
