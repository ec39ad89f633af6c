#include "records/journal_worker.h"

#include "records/journal_publishing.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSet>

using namespace journal_worker;

namespace {
using Clock = std::chrono::steady_clock;

/**
 * Rows are committed at most this long after they were appended. Each commit
 * writes a page or two and touches the shared index beside the file, and on
 * a busy machine the kernel writes those pages out again after nearly every
 * commit, so at a meter's few readings a second this delay decides how much
 * the journal writes per row. Measured at three a second: 100 ms cost 13 KB
 * a row, 1 s about 1.2 KB, 2 s 0.9 to 1 KB, 5 s about 650 bytes. A kill
 * loses at most the rows of the last five seconds.
 */
constexpr auto kBatchDelay = std::chrono::milliseconds(5000);
/**
 * ... or once this many rows are queued: at a thousand rows a second the
 * pages a commit writes are full anyway, and the rows waiting in memory stay
 * few, so the program's memory does not follow the rate.
 */
constexpr qint64 kBatchRows = 1000;
/** Rows kept in memory while the database fails; later rows live in the records table only. */
constexpr qint64 kBacklogLimit = 500000;

QString newOwnerToken()
{
    return QString::number(QRandomGenerator::system()->generate64(), 16);
}

} // namespace

Journal::Worker::Worker(Journal* journal)
    : journal_(journal)
    , token_(newOwnerToken())
{
}

void Journal::Worker::start(const QString& path, std::promise<OpenResult> opened)
{
    path_ = path;
    store_ = std::make_unique<JournalStore>(path, token_);
    thread_ = std::thread([this, p = std::move(opened)]() mutable { run(std::move(p)); });
}

void Journal::Worker::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void Journal::Worker::push(Command command, bool urgent)
{
    bool wasEmpty;
    bool full = false;
    {
        std::lock_guard lock(mutex_);
        if (std::holds_alternative<AppendCmd>(command.what)) {
            if (pending_ >= kBacklogLimit) {
                ++overflow_;
                return;
            }
            ++pending_;
            full = ++queuedRows_ == kBatchRows;
        }
        wasEmpty = queue_.empty();
        queue_.push_back(std::move(command));
        urgent_ = urgent_ || urgent;
    }
    if (wasEmpty || urgent || full)
        wake_.notify_one();
}

void Journal::Worker::setRetryInterval(int ms)
{
    {
        std::lock_guard lock(mutex_);
        retry_ = std::chrono::milliseconds(ms);
        nextRetry_ = std::min(nextRetry_, Clock::now() + retry_);
    }
    wake_.notify_all();
}

bool Journal::Worker::isWorking() const
{
    std::lock_guard lock(mutex_);
    return problem_.isEmpty();
}

QString Journal::Worker::problem() const
{
    std::lock_guard lock(mutex_);
    return problem_;
}

qint64 Journal::Worker::pending() const
{
    std::lock_guard lock(mutex_);
    return pending_;
}

void Journal::Worker::run(std::promise<OpenResult> opened)
{
    OpenResult result;
    tryOpen(&result);
    if (store_->isOpen())
        pruneOldLogs();
    opened.set_value(result);

    std::unique_lock lock(mutex_);
    for (;;) {
        if (!stopping_) {
            if (failing_) {
                // The deadline is read again after each wake: a shorter interval may have moved it.
                while (!stopping_ && !urgent_ && Clock::now() < nextRetry_)
                    wake_.wait_until(lock, nextRetry_);
            } else {
                wake_.wait(lock, [&] { return stopping_ || urgent_ || !queue_.empty(); });
                if (!stopping_ && !urgent_)
                    wake_.wait_for(
                        lock, kBatchDelay, [&] { return stopping_ || urgent_ || queuedRows_ >= kBatchRows; });
            }
        }
        const bool last = stopping_;
        urgent_ = false;
        std::deque<Command> batch;
        batch.swap(queue_);
        queuedRows_ = 0;
        lock.unlock();
        if (last)
            retryNow(); // one more try before the program ends
        process(batch);
        lock.lock();
        if (last)
            break;
    }
    lock.unlock();
    store_->close();
    owner_.reset();
}

void Journal::Worker::pruneOldLogs()
{
    const qint64 cutoff = QDateTime::currentDateTime().addDays(-retentionDays).toMSecsSinceEpoch();
    const QString folder = JournalOwnerLock::folderFor(path_);
    try {
        QSet<QString> live;
        for (const QString& owner : store_->ownersBefore(cutoff))
            if (owner == token_ || JournalOwnerLock::isRunning(folder, owner))
                live.insert(owner);
        store_->prune(cutoff, live);
    } catch (const JournalStoreError&) {
        // Pruning is housekeeping; the next start tries again.
    }
}

bool Journal::Worker::tryOpen(OpenResult* result)
{
    QString aside;
    QString why;
    try {
        if (setAsideNext_) {
            setAsideNext_ = false;
            why = lastReason_;
            aside = store_->setAside(why);
        }
        try {
            store_->open(&aside);
        } catch (const JournalStoreError& e) {
            if (!e.damaged || aside.isEmpty())
                throw;
            why = e.reason;
            store_->open(nullptr); // the damaged file is out of the way: start a new one
        }
    } catch (const JournalStoreError& e) {
        enterFailure(e, result);
        return false;
    }
    if (!owner_)
        owner_ = std::make_unique<JournalOwnerLock>(JournalOwnerLock::folderFor(path_), token_);
    try {
        // A new file lacks the logs this program started in the old one.
        if (!aside.isEmpty() && !logs_.isEmpty()) {
            store_->begin();
            for (const JournalLogRecord& log : std::as_const(logs_))
                store_->insertLog(log);
            store_->commit();
        }
    } catch (const JournalStoreError& e) {
        store_->rollback();
        enterFailure(e, result);
        return false;
    }
    leaveFailure();
    QString message;
    if (!aside.isEmpty())
        message = QStringLiteral("The journal %1 was damaged or was not a journal of this program (%2). It "
                                 "was renamed to %3, and a new journal was started.")
                      .arg(QDir::toNativeSeparators(path_), why, QDir::toNativeSeparators(aside));
    if (result) {
        result->outcome = aside.isEmpty() ? OpenResult::Outcome::Opened : OpenResult::Outcome::Replaced;
        result->message = message;
        result->setAsidePath = aside;
    } else if (!message.isEmpty()) {
        notify([message](Journal* j) { emit j->fileSetAside(message); });
    }
    return true;
}

void Journal::Worker::leaveFailure()
{
    if (!failing_)
        return;
    failing_ = false;
    lastReason_.clear();
    {
        std::lock_guard lock(mutex_);
        problem_.clear();
    }
    notify([](Journal* j) { emit j->working(j->path()); });
}

void Journal::Worker::enterFailure(const JournalStoreError& e, OpenResult* result, bool closeStore)
{
    if (closeStore || e.damaged)
        store_->close();
    if (e.damaged)
        setAsideNext_ = true;
    const bool news = !failing_ || e.reason != lastReason_;
    failing_ = true;
    lastReason_ = e.reason;
    {
        std::lock_guard lock(mutex_);
        problem_ = e.reason;
        nextRetry_ = Clock::now() + retry_;
    }
    if (result) {
        result->outcome = OpenResult::Outcome::Failed;
        result->message = failureMessage(e.reason);
    }
    if (news)
        notify([reason = e.reason](Journal* j) { emit j->failed(j->path(), reason); });
}

QString Journal::Worker::failureMessage(const QString& reason) const
{
    return QStringLiteral("The journal %1 cannot be written: %2.")
        .arg(QDir::toNativeSeparators(path_), reason);
}

void Journal::Worker::apply(const Command& command, qint64& appended)
{
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, StartLogCmd>) {
                store_->insertLog(c.record);
                logs_.insert(c.record.id, c.record);
            } else if constexpr (std::is_same_v<T, SetSourceCmd>) {
                store_->setSource(c.log, c.source);
                logs_[c.log].source = c.source;
            } else if constexpr (std::is_same_v<T, AppendCmd>) {
                store_->insertRow(c.log, c.row);
                ++appended;
            } else if constexpr (std::is_same_v<T, MarkCmd>) {
                c.saved ? store_->markSaved(c.log, c.upTo) : store_->markDiscarded(c.log);
            } else if constexpr (std::is_same_v<T, AdoptCmd>) {
                store_->adopt(c.from, c.into);
            } else if constexpr (std::is_same_v<T, CursorCmd>) {
                JournalPublishing::storeCursor(*store_, c.key, c.cursor);
            }
        },
        command.what);
}

Clock::time_point Journal::Worker::retryAt() const
{
    std::lock_guard lock(mutex_);
    return nextRetry_;
}

void Journal::Worker::retryNow()
{
    std::lock_guard lock(mutex_);
    nextRetry_ = Clock::now();
}

void Journal::Worker::committed(qint64 appended)
{
    std::lock_guard lock(mutex_);
    pending_ -= appended;
}

void Journal::Worker::process(std::deque<Command>& batch)
{
    if (failing_ && Clock::now() < retryAt()) {
        keep(batch, 0);
        return;
    }
    if (store_->isOpen()) {
        try {
            store_->checkInPlace();
        } catch (const JournalStoreError&) {
            store_->close(); // opened again below, as a new file if need be
        }
    }
    if (!store_->isOpen() && !tryOpen(nullptr)) {
        keep(batch, 0);
        return;
    }
    static const std::deque<Command> none;
    size_t first = 0; // first command of the open transaction
    bool inTransaction = false;
    qint64 appended = 0;
    try {
        for (size_t i = 0; i < batch.size(); ++i) {
            if (auto* call = std::get_if<CallCmd>(&batch[i].what)) {
                if (inTransaction) {
                    store_->commit();
                    inTransaction = false;
                    committed(appended);
                    appended = 0;
                }
                first = i + 1;
                leaveFailure();
                call->run(store_.get(), none, true);
                continue;
            }
            if (!inTransaction) {
                store_->begin();
                inTransaction = true;
                first = i;
            }
            apply(batch[i], appended);
        }
        if (inTransaction) {
            store_->commit();
            committed(appended);
        }
        leaveFailure();
    } catch (const JournalStoreError& e) {
        store_->rollback();
        enterFailure(e, nullptr, false);
        keep(batch, first);
    }
}

void Journal::Worker::keep(std::deque<Command>& batch, size_t from)
{
    std::deque<Command> kept;
    JournalStore* readable = store_->isOpen() ? store_.get() : nullptr;
    for (size_t i = from; i < batch.size(); ++i) {
        if (auto* call = std::get_if<CallCmd>(&batch[i].what))
            call->run(readable, kept, false);
        else
            kept.push_back(std::move(batch[i]));
    }
    std::lock_guard lock(mutex_);
    queue_.insert(queue_.begin(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
}
