/*
 * Counts the rows in the journal's rows table through a throwaway read-only SQLite connection with
 * a unique name, and returns -1 when the open or the query fails.
 */
#include "support/journal_rows.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace testsupport {

qint64 committedRows(const QString& path)
{
    const QString connection = QUuid::createUuid().toString();
    qint64 count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM rows")) && q.next())
                count = q.value(0).toLongLong();
        }
    }
    // The connection is removed only after the inner scope has destroyed db and q, since Qt will
    // not cleanly remove a connection still in use.
    QSqlDatabase::removeDatabase(connection);
    return count;
}

} // namespace testsupport
