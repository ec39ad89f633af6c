/*
 * Reads rows for a publisher through its own read-only SQLite connection, named uniquely in the
 * process. open() adds the connection lazily and removes it again if it fails. rowsAfter() returns
 * up to limit rows after a key's cursor, log by log in number order, each with its place, run id
 * and row data. On a store error it keeps the reason in problem_, closes, and returns nothing, so
 * the next call reopens.
 */
#include "records/journal_row_reader.h"

#include "records/journal_sql.h"
#include "records/journal_store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <limits>

namespace {

QString newConnectionName()
{
    // The atomic counter keeps connection names distinct even when readers are made on different
    // threads; QSqlDatabase identifies connections by name.
    static std::atomic<int> next { 0 };
    return QStringLiteral("journal-reader-%1").arg(++next);
}

} // namespace

JournalRowReader::JournalRowReader(QString path)
    : path_(std::move(path))
    , connection_(newConnectionName())
{
}

JournalRowReader::~JournalRowReader()
{
    close();
}

bool JournalRowReader::open()
{
    if (open_)
        return true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(path_);
        // A reader of a WAL database never waits for the writer; the short
        // time-out covers only the moments a checkpoint needs.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=50"));
        if (!db.open()) {
            problem_ = db.lastError().text();
            // The local handle is dropped before removeDatabase(), which expects no copy of the
            // connection to remain.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection_);
            return false;
        }
    }
    open_ = true;
    return true;
}

void JournalRowReader::close()
{
    if (!QSqlDatabase::contains(connection_))
        return;
    QSqlDatabase::database(connection_, false).close();
    QSqlDatabase::removeDatabase(connection_);
    open_ = false;
}

QList<JournalRowReader::Row> JournalRowReader::rowsAfter(
    const QString& key, const JournalPlace& cursor, int limit)
{
    QList<Row> out;
    if (limit <= 0 || !open())
        return out;
    try {
        const QSqlDatabase db = QSqlDatabase::database(connection_, false);
        // The logs one by one, each read along its key: no scan of other logs.
        QSqlQuery logs = JournalSql::prepare(db,
            QStringLiteral("SELECT p.log, l.run FROM publish_logs p JOIN logs l ON l.id = p.log"
                           " WHERE p.key = ? AND p.log >= ? ORDER BY p.log"));
        logs.bindValue(0, JournalSql::text(key));
        logs.bindValue(1, cursor.log);
        JournalSql::exec(logs);
        QSqlQuery rows = JournalSql::prepare(db,
            QStringLiteral("SELECT seq, %1 FROM rows WHERE log = ? AND seq > ? AND NOT EXISTS ("
                           "SELECT 1 FROM publish_skips s WHERE s.key = ? AND s.log = rows.log"
                           " AND rows.seq BETWEEN s.first AND s.last) ORDER BY seq LIMIT ?")
                .arg(QLatin1String(JournalStore::rowColumns())));
        while (out.size() < limit && logs.next()) {
            const qint64 log = logs.value(0).toLongLong();
            const QString run = logs.value(1).toString();
            // Only the cursor's own log resumes after cursor.seq; later logs start after 0, and
            // earlier ones are excluded by the query.
            const qint64 after = log == cursor.log ? cursor.seq : 0;
            // Restored rows carry the run of the log they were logged in.
            const auto moved
                = JournalPublishing::movedRuns(db, log, after + 1, std::numeric_limits<qint64>::max());
            auto range = moved.cbegin();
            rows.bindValue(0, log);
            rows.bindValue(1, after);
            rows.bindValue(2, JournalSql::text(key));
            // Only the remaining room is asked for, so the total never exceeds limit.
            rows.bindValue(3, limit - out.size());
            JournalSql::exec(rows);
            while (rows.next()) {
                const qint64 seq = rows.value(0).toLongLong();
                while (range != moved.cend() && range->first.last < seq)
                    ++range;
                const bool restored = range != moved.cend() && range->first.first <= seq;
                out.append({ { log, seq }, restored ? range->second : run, JournalStore::rowFrom(rows, 1) });
            }
        }
        // A successful read clears the reason of an earlier failure.
        problem_.clear();
    } catch (const JournalStoreError& e) {
        problem_ = e.reason;
        close();
        return {};
    }
    return out;
}
