/*
 * Gives the Journal's calls their effect by handing each one to the worker thread. Calls that only
 * record something wrap it in a Command, push it (the marks, adopt and commit pass a second
 * argument of true), and return at once. Calls that return data pass a lambda to ask(). The worker
 * runs it with the store, which may be null, the commands it still holds in memory, and a written
 * flag. The caller waits up to a time-out and gets an empty or false result when no answer comes.
 * open() blocks on a promise that the worker fulfils, and run ids are kept in runs_ on the calling
 * thread.
 */
#include "records/journal.h"

#include "records/journal_owner_lock.h"
#include "records/journal_worker.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUuid>

#include <deque>
#include <future>

using namespace journal_worker;

QString Journal::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("journal.sqlite"));
}

Journal::Journal(QObject* parent)
    : QObject(parent)
    , worker_(std::make_unique<Worker>(this))
{
}

Journal::~Journal()
{
    close();
}

Journal::OpenResult Journal::open(const QString& path)
{
    // A second open() while the worker has started is refused without touching it, so the caller
    // must close() first.
    if (worker_->started())
        return { OpenResult::Outcome::Failed, QStringLiteral("The journal is already open."), {} };
    // The worker reports how opening went through this promise; result.get() blocks until it does,
    // so open() returns only after the file has been tried.
    std::promise<OpenResult> opened;
    std::future<OpenResult> result = opened.get_future();
    worker_->start(path, std::move(opened));
    return result.get();
}

void Journal::close()
{
    worker_->stop();
}

QString Journal::path() const
{
    return worker_->path();
}

bool Journal::isWorking() const
{
    return worker_->isWorking();
}

QString Journal::problem() const
{
    return worker_->problem();
}

void Journal::setRetryInterval(int ms)
{
    worker_->setRetryInterval(ms);
}

qint64 Journal::startLog(
    const QDateTime& started, const QString& source, const QString& variant, const QString& table)
{
    JournalLogRecord record;
    // Ids are made here, not by the database, so that logging never waits for it.
    record.id = qint64(QRandomGenerator::system()->generate64() >> 12);
    record.started = started;
    record.source = source;
    record.variant = variant;
    record.table = table;
    record.run = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // runs_ is filled before the command is queued, so run() answers at once, even while the
    // database fails.
    runs_.insert(record.id, record.run);
    worker_->push(Command { StartLogCmd { record } });
    return record.id;
}

void Journal::setSource(qint64 log, const QString& source)
{
    worker_->push(Command { SetSourceCmd { log, source } });
}

void Journal::append(qint64 log, const LoggedRow& row)
{
    worker_->push(Command { AppendCmd { log, row } });
}

void Journal::markSaved(qint64 log, qint64 upTo)
{
    worker_->push(Command { MarkCmd { log, true, upTo } }, true);
}

void Journal::markDiscarded(qint64 log)
{
    // Discarding reuses the mark command with false and allRows, so it covers every row appended
    // so far.
    worker_->push(Command { MarkCmd { log, false, allRows } }, true);
}

void Journal::adopt(const QList<qint64>& logs, qint64 into)
{
    worker_->push(Command { AdoptCmd { logs, into } }, true);
}

void Journal::commit()
{
    // The queued call does nothing with the store; pushing it with true is what makes this a
    // commit request.
    worker_->push(Command { CallCmd { [](JournalStore*, const std::deque<Command>&, bool) {} } }, true);
}

bool Journal::waitForCommitted(int timeoutMs)
{
    // The answer is the written flag the worker passes when it runs the question; a time-out or no
    // answer gives false.
    return worker_
        ->ask<bool>(
            [](JournalStore*, const std::deque<Command>&, bool written) { return written; }, timeoutMs)
        .value_or(false);
}

QList<Journal::UnsavedLog> Journal::unsavedLogs()
{
    // The folder and this program's token are read on the calling thread and captured by value, so
    // the lambda on the worker needs nothing from this object.
    const QString folder = JournalOwnerLock::folderFor(worker_->path());
    const QString mine = worker_->token();
    return worker_
        ->ask<QList<UnsavedLog>>(
            [folder, mine](JournalStore* store, const std::deque<Command>&, bool) {
                QList<UnsavedLog> logs;
                if (!store)
                    return logs;
                try {
                    // A log is listed only when its owner token is not this program's and the
                    // owner lock says that program no longer runs. A store error ends the loop and
                    // returns the logs found so far.
                    for (const auto& [log, owner] : store->logsWithUnsavedRows())
                        if (owner != mine && !JournalOwnerLock::isRunning(folder, owner))
                            logs.append(log);
                } catch (const JournalStoreError&) {
                }
                return logs;
            },
            60000)
        .value_or(QList<UnsavedLog>());
}

QList<LoggedRow> Journal::unsavedRows(const QList<qint64>& logs)
{
    return worker_
        ->ask<QList<LoggedRow>>(
            [logs](JournalStore* store, const std::deque<Command>&, bool) {
                QList<LoggedRow> rows;
                if (!store)
                    return rows;
                try {
                    // Rows are gathered log by log in the order of logs; a store error returns
                    // those gathered so far.
                    for (qint64 log : logs)
                        rows += store->rows(log, true);
                } catch (const JournalStoreError&) {
                }
                return rows;
            },
            600000)
        .value_or(QList<LoggedRow>());
}

QList<LoggedRow> Journal::rows(qint64 log)
{
    return worker_
        ->ask<QList<LoggedRow>>(
            [log](JournalStore* store, const std::deque<Command>& kept, bool) {
                QList<LoggedRow> rows;
                if (store) {
                    try {
                        rows = store->rows(log, false);
                    } catch (const JournalStoreError&) {
                    }
                }
                // While the database fails, the newest rows are still in memory.
                for (const Command& c : kept)
                    if (const auto* a = std::get_if<AppendCmd>(&c.what); a && a->log == log)
                        rows.append(a->row);
                // Queued appends of this log follow the stored rows, keeping the appended order;
                // with no store only the queued rows are returned.
                return rows;
            },
            600000)
        .value_or(QList<LoggedRow>());
}

QList<std::pair<qint32, QDateTime>> Journal::stamps(qint64 log)
{
    using Stamps = QList<std::pair<qint32, QDateTime>>;
    return worker_
        ->ask<Stamps>(
            [log](JournalStore* store, const std::deque<Command>& kept, bool) {
                Stamps stamps;
                if (store) {
                    try {
                        stamps = store->stamps(log);
                    } catch (const JournalStoreError&) {
                    }
                }
                // As in rows(), each queued append of this log adds its number and stamp after the
                // stored ones.
                for (const Command& c : kept)
                    if (const auto* a = std::get_if<AppendCmd>(&c.what); a && a->log == log)
                        stamps.append({ a->row.no, a->row.stamp });
                return stamps;
            },
            600000)
        .value_or(Stamps());
}

std::optional<JournalPublishStart> Journal::startPublishing(const QString& key, qint64 log, int timeoutMs)
{
    return worker_
        ->ask<std::optional<JournalPublishStart>>(
            [key, log](JournalStore* store, const std::deque<Command>&,
                bool written) -> std::optional<JournalPublishStart> {
                // Without a store, or when the written flag is false, publishing does not start
                // and the result is empty.
                if (!store || !written)
                    return std::nullopt;
                try {
                    // addLog's writes run in one transaction; on a store error it is rolled back
                    // so neither the new publish_logs entry nor a cursor reset stays.
                    store->begin();
                    const JournalPublishStart start = JournalPublishing::addLog(*store, key, log);
                    store->commit();
                    return start;
                } catch (const JournalStoreError&) {
                    store->rollback();
                    return std::nullopt;
                }
            },
            timeoutMs)
        .value_or(std::nullopt);
}

void Journal::storeCursor(const QString& key, const JournalPlace& cursor)
{
    worker_->push(Command { CursorCmd { key, cursor } });
}

qint64 Journal::pendingRows() const
{
    return worker_->pending();
}
