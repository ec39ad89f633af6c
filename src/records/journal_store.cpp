/*
 * Keeps the journal in one SQLite file: logs, their rows numbered 1, 2, 3 within each log, and
 * marks that settle the rows up to a place as saved, discarded or moved. open() must come first:
 * it creates, checks, upgrades or sets aside the file and prepares the three reused insert
 * statements, which close() releases. State caches each log's id by handle and each log's last
 * place, and forget() clears both on rollback and prune so the caches never outlive the data. A
 * row's state comes from walking its log's marks in order: the first mark at or past the row
 * decides, and rows past the last mark are unsaved.
 */
#include "records/journal_store.h"

#include "records/journal_files.h"
#include "records/journal_publishing.h"
#include "records/journal_schema.h"
#include "records/journal_sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

/** Marks a database as this program's journal ("BM50"). */
constexpr qint64 kApplicationId = 0x424D3530;
/** Files up to this size are fully checked when opened; larger ones as they are used. */
constexpr qint64 kFullCheckBytes = 64LL * 1024 * 1024;
/**
 * Small pages keep what a commit writes small: a commit rewrites the last
 * page of the log it appends to, and at a meter's few readings a second
 * that page is most of what is written.
 */
constexpr int kPageSize = 1024;
/** SQLite's page cache, in KiB: enough for appending, and as big after a million rows as after ten. */
constexpr int kCacheKiB = 512;

// States of the rows up to a mark; rows after the last mark of their log are unsaved.
constexpr int kSaved = 1;
constexpr int kDiscarded = 2;
constexpr int kMoved = 3; // restored into another log

using JournalSql::exec;
using JournalSql::prepare;
using JournalSql::text;

// The order of these columns is shared by rowFrom's offsets (first to first + 10), by insertRow's
// bind positions 2 to 12 and by the copy in adopt(). Changing one means changing all of them.
const char* const kRowColumns
    = "stamp, utc_offset, no, dc_ac, value, unit, auto, nval, chart, frame, verdict";

} // namespace

const char* JournalStore::rowColumns()
{
    return kRowColumns;
}

// Callers select seq ahead of these columns and pass 1, so that column 0 is skipped.
LoggedRow JournalStore::rowFrom(const QSqlQuery& q, int first)
{
    LoggedRow row;
    row.stamp = JournalSql::stampFrom(q.value(first), q.value(first + 1).toInt());
    if (row.stamp.isValid())
        row.time = row.stamp.time();
    row.no = q.value(first + 2).toInt();
    row.acDc = q.value(first + 3).toString();
    row.value = q.value(first + 4).toString();
    row.unit = q.value(first + 5).toString();
    row.autoText = q.value(first + 6).toString();
    row.Nval = q.value(first + 7).toDouble();
    row.chartValue = q.value(first + 8).toDouble();
    row.frameText = JournalSql::frameFrom(q.value(first + 9));
    row.verdict = q.value(first + 10).toString();
    return row;
}

namespace {

/** A log's marks in order: the last row each covers and the state it gives the rows since the one before. */
using Marks = QList<std::pair<qint64, int>>;

/** Whether the row at @p seq is saved or unsaved (not discarded or moved), by @p marks. */
bool savedOrUnsaved(const Marks& marks, qint64 seq)
{
    // Example: with marks (2, saved) and (3, discarded), row 1 is saved, row 3 is discarded, and
    // row 5 lies past every mark, so it is unsaved and counts.
    for (const auto& [upto, state] : marks) {
        if (seq <= upto)
            return state == kSaved;
    }
    return true;
}

} // namespace

struct JournalStore::State {
    QString path;
    QString owner;
    QString connection;
    bool open = false;
    QSqlDatabase db;
    std::unique_ptr<QSqlQuery> insertRow;
    std::unique_ptr<QSqlQuery> insertLog;
    std::unique_ptr<QSqlQuery> insertMark;
    // Recorded at open so that checkInPlace can notice when another file now stands at the path.
    dev_t device = 0;
    ino_t inode = 0;
    // What this connection knows of the file, forgotten at every rollback.
    QHash<qint64, qint64> numbers; ///< log handle -> its id in the file
    QHash<qint64, qint64> lastSeq; ///< log id -> the place of its last row

    void prepare(std::unique_ptr<QSqlQuery>& q, const QString& sql) const
    {
        q = std::make_unique<QSqlQuery>(JournalSql::prepare(db, sql));
    }
    qint64 single(const QString& sql, qint64 bound) const
    {
        // max() over no rows yields one NULL row, which toLongLong turns into 0, so "none" and 0
        // read alike.
        QSqlQuery q = JournalSql::prepare(db, sql);
        q.bindValue(0, bound);
        exec(q);
        return q.next() ? q.value(0).toLongLong() : 0;
    }
    /** The id in the file of the log with @p handle; 0 when there is none. */
    qint64 number(qint64 handle)
    {
        // Only ids that were found are cached, so a handle that was missing is looked up again and
        // a later insert is seen.
        if (const auto found = numbers.constFind(handle); found != numbers.cend())
            return *found;
        const qint64 id = single(QStringLiteral("SELECT id FROM logs WHERE handle = ?"), handle);
        if (id)
            numbers.insert(handle, id);
        return id;
    }
    /** As number(), making a log record when there is none, so that no row is ever without its log. */
    qint64 numberOrNew(qint64 handle)
    {
        if (const qint64 id = number(handle))
            return id;
        // started '' and started_ms 0 put these placeholder logs first in start order.
        QSqlQuery q = JournalSql::prepare(
            db, QStringLiteral("INSERT INTO logs (handle, started, started_ms, owner) VALUES (?, '', 0, ?)"));
        q.bindValue(0, handle);
        q.bindValue(1, text(owner));
        exec(q);
        return number(handle);
    }
    /** The place of the last row of @p log: its last row, or its last mark when its rows moved away. */
    qint64 last(qint64 log)
    {
        if (const auto found = lastSeq.constFind(log); found != lastSeq.cend())
            return *found;
        // A log whose unsaved rows moved away keeps its moved mark past its last remaining row, so
        // the mark is counted too. Example: rows 1 to 4 remain with a moved mark at 7, so last is
        // 7 and the next row gets place 8 rather than reusing 5.
        const qint64 seq
            = std::max(single(QStringLiteral("SELECT max(seq) FROM rows WHERE log = ?"), log), settled(log));
        lastSeq.insert(log, seq);
        return seq;
    }
    /** The place of the last row of @p log that is no longer unsaved. */
    qint64 settled(qint64 log) const
    {
        return single(QStringLiteral("SELECT max(upto) FROM marks WHERE log = ?"), log);
    }
    void mark(qint64 log, qint64 upto, int state)
    {
        QSqlQuery& q = *insertMark;
        q.bindValue(0, log);
        q.bindValue(1, upto);
        q.bindValue(2, state);
        exec(q);
    }
    /** Settles every unsaved row of @p log up to @p upTo (all when negative) with @p state. */
    void settle(qint64 handle, qint64 upTo, int state)
    {
        const qint64 log = number(handle);
        // An unknown handle settles nothing and creates no log.
        if (!log)
            return;
        // Example: with 5 settled and last 9, upTo 3 gives end 3 and writes no mark, while upTo 20
        // is clamped to 9 and marks up to 9. Repeated or backward calls therefore write nothing.
        const qint64 end = upTo < 0 ? last(log) : std::min(upTo, last(log));
        if (end > settled(log))
            mark(log, end, state);
    }
    Marks marks(qint64 log) const
    {
        QSqlQuery q = JournalSql::prepare(
            db, QStringLiteral("SELECT upto, state FROM marks WHERE log = ? ORDER BY upto"));
        q.bindValue(0, log);
        exec(q);
        Marks out;
        while (q.next())
            out.append({ q.value(0).toLongLong(), q.value(1).toInt() });
        return out;
    }
    QDateTime stampAt(qint64 log, qint64 seq) const
    {
        QSqlQuery q = JournalSql::prepare(
            db, QStringLiteral("SELECT stamp, utc_offset FROM rows WHERE log = ? AND seq = ?"));
        q.bindValue(0, log);
        q.bindValue(1, seq);
        exec(q);
        return q.next() ? JournalSql::stampFrom(q.value(0), q.value(1).toInt()) : QDateTime();
    }
    void forget()
    {
        numbers.clear();
        lastSeq.clear();
    }
};

JournalStore::JournalStore(QString path, QString owner)
    : d_(std::make_unique<State>())
{
    d_->path = std::move(path);
    d_->owner = std::move(owner);
    // Qt names connections, and each owner gets its own, so stores with different owners do not
    // share one.
    d_->connection = QStringLiteral("journal-%1").arg(d_->owner);
}

JournalStore::~JournalStore()
{
    close();
}

bool JournalStore::isOpen() const
{
    return d_->open;
}

void JournalStore::close()
{
    // The statements and the QSqlDatabase copy are released before removeDatabase, because Qt's
    // connection should have no queries or handles left when it is removed.
    d_->insertRow.reset();
    d_->insertLog.reset();
    d_->insertMark.reset();
    d_->forget();
    if (d_->db.isValid()) {
        d_->db.close();
        d_->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(d_->connection);
    }
    d_->open = false;
}

QString JournalStore::setAside(const QString& why)
{
    Q_UNUSED(why);
    close();
    // Closing first frees the file for the rename.
    if (!QFileInfo::exists(d_->path))
        return {}; // gone already: nothing to keep
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = d_->path + QStringLiteral(".damaged-") + stamp;
    // On a name clash, -2, -3 and so on are appended after the time until a free name is found.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = d_->path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(d_->path, aside))
        throw JournalStoreError { QStringLiteral("the damaged journal cannot be renamed to %1").arg(aside) };
    // The write-ahead log belongs to the old file; the shared-memory index is rebuilt.
    QFile::rename(d_->path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(d_->path + QStringLiteral("-shm"));
    return aside;
}

void JournalStore::open(QString* setAsidePath)
{
    close();
    JournalFiles::makeFolder(QFileInfo(d_->path).absolutePath());
    // The folder and write access are checked before SQLite opens the file.
    JournalFiles::probeWritable(d_->path);

    d_->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d_->connection);
    d_->db.setDatabaseName(d_->path);
    // Waits up to 5000 ms on a lock held by another connection instead of failing at once.
    d_->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!d_->db.open()) {
        const QSqlError error = d_->db.lastError();
        close();
        JournalSql::fail(error);
    }
    d_->open = true;
    struct stat info { };
    // If stat fails, device and inode stay 0, and checkInPlace compares against those.
    if (::stat(QFile::encodeName(d_->path).constData(), &info) == 0) {
        d_->device = info.st_dev;
        d_->inode = info.st_ino;
    }
    const QSqlDatabase& db = d_->db;

    // What is in the file: nothing yet, this program's journal, or something else.
    QString unusable;
    try {
        const qint64 appId = JournalSql::value(db, QStringLiteral("PRAGMA application_id")).toLongLong();
        const qint64 anyObjects
            = JournalSql::value(db, QStringLiteral("SELECT count(*) FROM sqlite_master")).toLongLong();
        const int layout = JournalSql::value(db, QStringLiteral("PRAGMA user_version")).toInt();
        // A file with no application id and no schema objects is taken as new.
        if (appId == 0 && anyObjects == 0) {
            // The page size holds only when set before the first table and before WAL.
            exec(db, QStringLiteral("PRAGMA page_size=%1").arg(kPageSize));
            exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            // The transaction commits tables, application_id and user_version together. A file
            // left with tables but no id would be rejected on the next open as not a journal.
            exec(db, QStringLiteral("BEGIN"));
            JournalSchema::create(db);
            exec(db, QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
            exec(db, QStringLiteral("PRAGMA user_version=%1").arg(JournalSchema::version));
            exec(db, QStringLiteral("COMMIT"));
        } else if (appId != kApplicationId) {
            unusable = QStringLiteral("it is not a journal of this program");
        } else if (layout < 1 || layout > JournalSchema::version) {
            unusable = QStringLiteral("it was written by another version of this program");
        } else if (JournalSql::value(db,
                       QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                      "('logs', 'rows', 'marks')"))
                       .toInt()
            != (layout == 1 ? 2 : 3)) {
            unusable = QStringLiteral("its tables are missing");
        } else if (QFileInfo(d_->path).size() <= kFullCheckBytes
            && JournalSql::value(db, QStringLiteral("PRAGMA quick_check")).toString()
                != QLatin1String("ok")) {
            unusable = QStringLiteral("the database is damaged");
        } else if (layout == 1) {
            JournalSchema::upgradeFromVersion1(db);
            // Runs after the upgrade commits, because usePageSize cannot run inside a transaction.
            JournalSchema::usePageSize(db, kPageSize);
        } else if (layout == 2) {
            JournalSchema::upgradeFromVersion2(db);
        } else {
            JournalSchema::addMissingTables(db);
        }
    } catch (const JournalStoreError& e) {
        // An error that is not damage closes and propagates with the file untouched; damage sends
        // the file aside below.
        if (!e.damaged) {
            close();
            throw;
        }
        unusable = e.reason;
    }
    if (!unusable.isEmpty()) {
        // The caller gets the new name through setAsidePath, which may be null, and still receives
        // the error flagged as damaged.
        const QString aside = setAside(unusable);
        if (setAsidePath)
            *setAsidePath = aside;
        throw JournalStoreError { unusable, true };
    }

    try {
        exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        // In WAL mode, NORMAL syncs at checkpoints rather than at every commit.
        exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        // A negative cache_size is read by SQLite as KiB, not pages.
        exec(db, QStringLiteral("PRAGMA cache_size=-%1").arg(kCacheKiB));
        d_->prepare(d_->insertRow,
            QStringLiteral("INSERT INTO rows (log, seq, %1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(QLatin1String(kRowColumns)));
        // handle is UNIQUE, so OR IGNORE leaves an existing record as it is, including a
        // placeholder made by numberOrNew.
        d_->prepare(d_->insertLog,
            QStringLiteral(
                "INSERT OR IGNORE INTO logs (handle, started, started_ms, source, variant, table_path, owner,"
                " run) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        d_->prepare(d_->insertMark, QStringLiteral("INSERT INTO marks (log, upto, state) VALUES (?, ?, ?)"));
    } catch (const JournalStoreError&) {
        close();
        throw;
    }
}

void JournalStore::checkInPlace() const
{
    struct stat info { };
    // Throws when the path is gone, or when it names a different file than the one opened.
    if (::stat(QFile::encodeName(d_->path).constData(), &info) != 0 || info.st_dev != d_->device
        || info.st_ino != d_->inode)
        throw JournalStoreError { QStringLiteral("the journal file was removed or replaced") };
}

const QSqlDatabase& JournalStore::database() const
{
    return d_->db;
}

qint64 JournalStore::lastRow(qint64 log)
{
    return d_->last(log);
}

qint64 JournalStore::logNumber(qint64 handle)
{
    return d_->numberOrNew(handle);
}

void JournalStore::begin()
{
    exec(d_->db, QStringLiteral("BEGIN"));
}

void JournalStore::commit()
{
    exec(d_->db, QStringLiteral("COMMIT"));
}

void JournalStore::rollback() noexcept
{
    // The caches are dropped even when closed. ROLLBACK's result is ignored so that this can be
    // noexcept.
    d_->forget();
    if (!d_->open)
        return;
    QSqlQuery q(d_->db);
    q.exec(QStringLiteral("ROLLBACK"));
}

QString JournalStore::stampText(const QDateTime& stamp)
{
    if (!stamp.isValid())
        return {};
    const QDate date = stamp.date();
    const QTime time = stamp.time();
    // offsetFromUtc is in seconds. Example: -19800 s gives 330 minutes, written as "-05:30".
    const int offset = stamp.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", date.year(),
        date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec(),
        offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return QString::fromLatin1(text);
}

void JournalStore::insertLog(const JournalLogRecord& log)
{
    QSqlQuery& q = *d_->insertLog;
    q.bindValue(0, log.id);
    q.bindValue(1, text(stampText(log.started)));
    q.bindValue(2, log.started.toMSecsSinceEpoch());
    q.bindValue(3, text(log.source));
    q.bindValue(4, text(log.variant));
    q.bindValue(5, text(log.table));
    q.bindValue(6, text(d_->owner));
    q.bindValue(7, text(log.run));
    exec(q);
}

void JournalStore::setSource(qint64 log, const QString& source)
{
    QSqlQuery q = prepare(d_->db, QStringLiteral("UPDATE logs SET source = ? WHERE handle = ?"));
    q.bindValue(0, text(source));
    q.bindValue(1, log);
    exec(q);
}

void JournalStore::insertRow(qint64 handle, const LoggedRow& row)
{
    // The place follows the cached last place. lastSeq is updated only after the insert succeeds,
    // and forget() on rollback makes the next call read it again.
    const qint64 log = d_->numberOrNew(handle);
    const qint64 seq = d_->last(log) + 1;
    QSqlQuery& q = *d_->insertRow;
    q.bindValue(0, log);
    q.bindValue(1, seq);
    q.bindValue(2, JournalSql::stampValue(row.stamp));
    q.bindValue(3, JournalSql::offsetMinutes(row.stamp));
    q.bindValue(4, row.no);
    q.bindValue(5, text(row.acDc));
    q.bindValue(6, text(row.value));
    q.bindValue(7, text(row.unit));
    q.bindValue(8, text(row.autoText));
    q.bindValue(9, row.Nval);
    q.bindValue(10, row.chartValue);
    q.bindValue(11, JournalSql::frameValue(row.frameText));
    // An empty verdict is stored as NULL.
    q.bindValue(12, row.verdict.isEmpty() ? QVariant() : QVariant(row.verdict));
    exec(q);
    d_->lastSeq.insert(log, seq);
}

void JournalStore::markSaved(qint64 log, qint64 upTo)
{
    d_->settle(log, upTo, kSaved);
}

void JournalStore::markDiscarded(qint64 log)
{
    d_->settle(log, -1, kDiscarded);
}

void JournalStore::adopt(const QList<qint64>& logs, qint64 into)
{
    // For each source log with unsaved rows: copy them after the target's last row, mark the
    // source moved up to its last row, then delete the copies' originals. Unknown handles, the
    // target itself and logs with nothing unsaved are skipped.
    const qint64 target = d_->numberOrNew(into);
    for (qint64 handle : logs) {
        const qint64 from = d_->number(handle);
        if (!from || from == target)
            continue;
        const qint64 settled = d_->settled(from);
        const qint64 last = d_->last(from);
        if (last <= settled)
            continue;
        // The unsaved rows go on at the end of the target, in order, and leave their old log.
        const qint64 base = d_->last(target);
        // Example: from has 4 settled and last 7, the target's last is 10. Rows 5, 6 and 7 become
        // 11, 12 and 13 in the target.
        JournalPublishing::rowsMoved(*this, { from, settled }, last - settled, { target, base });
        QSqlQuery copy = prepare(d_->db,
            QStringLiteral("INSERT INTO rows (log, seq, %1) SELECT ?, ? + seq, %1 FROM rows"
                           " WHERE log = ? AND seq > ? ORDER BY seq")
                .arg(QLatin1String(kRowColumns)));
        copy.bindValue(0, target);
        // Adding base − settled (here 6) to each source seq gives the target place.
        copy.bindValue(1, base - settled);
        copy.bindValue(2, from);
        copy.bindValue(3, settled);
        exec(copy);
        // The copy bypasses insertRow, so the target's cached last place is set here.
        d_->lastSeq.insert(target, base + (last - settled));
        // This mark keeps last(from) at 7 after the delete, so the source's places are not reused.
        d_->mark(from, last, kMoved);
        QSqlQuery drop = prepare(d_->db, QStringLiteral("DELETE FROM rows WHERE log = ? AND seq > ?"));
        drop.bindValue(0, from);
        drop.bindValue(1, settled);
        exec(drop);
    }
}

QList<std::pair<Journal::UnsavedLog, QString>> JournalStore::logsWithUnsavedRows()
{
    QSqlQuery q = prepare(d_->db,
        QStringLiteral("SELECT id, handle, started, source, variant, table_path, owner,"
                       " (SELECT max(seq) FROM rows r WHERE r.log = logs.id),"
                       " (SELECT max(upto) FROM marks m WHERE m.log = logs.id)"
                       " FROM logs ORDER BY started_ms, id"));
    exec(q);
    QList<std::pair<Journal::UnsavedLog, QString>> logs;
    QList<std::pair<qint64, qint64>> ends; // first and last unsaved row of each
    while (q.next()) {
        const qint64 last = q.value(7).toLongLong();
        const qint64 settled = q.value(8).toLongLong();
        // Logs with neither rows nor marks read 0 and 0 and are skipped, as are fully settled
        // logs.
        if (last <= settled)
            continue;
        Journal::UnsavedLog log;
        log.number = q.value(0).toLongLong();
        log.log = q.value(1).toLongLong();
        log.rows = last - settled;
        // A placeholder log's empty start text gives an invalid date-time.
        log.started = QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs);
        log.source = q.value(3).toString();
        log.variant = q.value(4).toString();
        log.table = q.value(5).toString();
        logs.append({ log, q.value(6).toString() });
        ends.append({ settled + 1, last });
    }
    // The first and last stamps are looked up after the main query is done; ends is kept in step
    // with logs by index.
    for (qsizetype i = 0; i < logs.size(); ++i) {
        Journal::UnsavedLog& log = logs[i].first;
        log.first = d_->stampAt(log.number, ends[i].first);
        log.last = d_->stampAt(log.number, ends[i].second);
    }
    return logs;
}

QList<LoggedRow> JournalStore::rows(qint64 handle, bool unsavedOnly)
{
    QList<LoggedRow> rows;
    const qint64 log = d_->number(handle);
    if (!log)
        return rows;
    const Marks marks = d_->marks(log);
    // The last mark's upto is the last settled place; 0 when there are no marks.
    const qint64 settled = marks.isEmpty() ? 0 : marks.last().first;
    QSqlQuery q = prepare(d_->db,
        QStringLiteral("SELECT seq, %1 FROM rows WHERE log = ? AND seq > ? ORDER BY seq")
            .arg(QLatin1String(kRowColumns)));
    q.bindValue(0, log);
    // With unsavedOnly, reading starts past the last mark and needs no filter. Otherwise every row
    // is read and discarded or moved ones are dropped.
    q.bindValue(1, unsavedOnly ? settled : 0);
    exec(q);
    while (q.next()) {
        if (unsavedOnly || savedOrUnsaved(marks, q.value(0).toLongLong()))
            rows.append(rowFrom(q, 1));
    }
    return rows;
}

QList<std::pair<qint32, QDateTime>> JournalStore::stamps(qint64 handle)
{
    QList<std::pair<qint32, QDateTime>> stamps;
    const qint64 log = d_->number(handle);
    if (!log)
        return stamps;
    const Marks marks = d_->marks(log);
    QSqlQuery q = prepare(
        d_->db, QStringLiteral("SELECT seq, no, stamp, utc_offset FROM rows WHERE log = ? ORDER BY seq"));
    q.bindValue(0, log);
    exec(q);
    while (q.next()) {
        if (savedOrUnsaved(marks, q.value(0).toLongLong()))
            stamps.append({ q.value(1).toInt(), JournalSql::stampFrom(q.value(2), q.value(3).toInt()) });
    }
    return stamps;
}

QSet<QString> JournalStore::ownersBefore(qint64 cutoffMs)
{
    QSqlQuery q = prepare(d_->db, QStringLiteral("SELECT DISTINCT owner FROM logs WHERE started_ms < ?"));
    q.bindValue(0, cutoffMs);
    exec(q);
    QSet<QString> owners;
    while (q.next())
        owners.insert(q.value(0).toString());
    return owners;
}

void JournalStore::prune(qint64 cutoffMs, const QSet<QString>& liveOwners)
{
    // Owner tokens are hex digits; anything else is never matched as live.
    static const QRegularExpression token(QStringLiteral("^[0-9a-f]{1,32}$"));
    // '' always counts as live, so logs without an owner are never pruned.
    QStringList live { QStringLiteral("''") };
    for (const QString& owner : liveOwners)
        if (token.match(owner).hasMatch())
            live.append(QLatin1Char('\'') + owner + QLatin1Char('\''));
    // Old logs of ended programs whose rows are all settled. A log whose rows
    // and marks are gone still counts as settled, so the three deletes agree.
    const QString settledOld
        = QStringLiteral("SELECT id FROM logs WHERE started_ms < %1 AND owner NOT IN (%2) AND"
                         " coalesce((SELECT max(seq) FROM rows r WHERE r.log = logs.id), 0)"
                         " <= coalesce((SELECT max(upto) FROM marks m WHERE m.log = logs.id), 0)")
              .arg(cutoffMs)
              .arg(live.join(','));
    exec(d_->db, QStringLiteral("BEGIN"));
    try {
        // The tables that refer to logs are emptied before logs itself, since settledOld reads
        // logs and would match nothing once those records were gone.
        for (const char* table : { "rows", "marks", "publish_logs", "moved_runs", "publish_skips" })
            exec(d_->db,
                QStringLiteral("DELETE FROM %1 WHERE log IN (%2)").arg(QLatin1String(table), settledOld));
        exec(d_->db, QStringLiteral("DELETE FROM logs WHERE id IN (%1)").arg(settledOld));
        exec(d_->db, QStringLiteral("COMMIT"));
    } catch (const JournalStoreError&) {
        rollback();
        throw;
    }
    // Cached ids and places may belong to deleted logs, so they are dropped.
    d_->forget();
}
