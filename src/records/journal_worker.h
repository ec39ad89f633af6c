#pragma once

// The journal's worker thread and the commands it is given: private to the
// journal (journal.cpp and journal_worker.cpp).

#include "records/journal.h"
#include "records/journal_owner_lock.h"
#include "records/journal_store.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

namespace journal_worker {

using Clock = std::chrono::steady_clock;

struct StartLogCmd {
    JournalLogRecord record;
};
struct SetSourceCmd {
    qint64 log;
    QString source;
};
struct AppendCmd {
    qint64 log;
    LoggedRow row;
};
struct MarkCmd {
    qint64 log;
    bool saved;
    qint64 upTo; ///< for saved: the first rows of the log that are meant; negative for all
};
struct AdoptCmd {
    QList<qint64> from;
    qint64 into;
};
struct CursorCmd {
    QString key;
    JournalPlace cursor;
};
struct Command;
/** Work that needs the worker's answer; runs once everything queued before it is committed. */
struct CallCmd {
    /**
     * @p store is the database when it can be read (null when it cannot be
     * opened); @p kept holds the writes kept in memory while it fails, and
     * @p written tells whether everything before this call was committed.
     */
    std::function<void(JournalStore* store, const std::deque<Command>& kept, bool written)> run;
};
struct Command {
    std::variant<StartLogCmd, SetSourceCmd, AppendCmd, MarkCmd, AdoptCmd, CursorCmd, CallCmd> what;
};

} // namespace journal_worker

/**
 * Owns the journal's database and does all work on it on a thread of its
 * own: commits what is queued every so often, answers calls in order, and
 * keeps the writes in memory while the database fails.
 */
class Journal::Worker {
    using Clock = journal_worker::Clock;
    using Command = journal_worker::Command;
    using CallCmd = journal_worker::CallCmd;

public:
    explicit Worker(Journal* journal);
    ~Worker() { stop(); }

    void start(const QString& path, std::promise<OpenResult> opened);

    void stop();

    /** Queues @p command; @p urgent wakes the worker at once. */
    void push(Command command, bool urgent = false);

    /** Runs @p call on the worker after everything queued before it and waits up to @p timeoutMs. */
    template <typename T>
    std::optional<T> ask(
        std::function<T(JournalStore*, const std::deque<Command>&, bool)> call, int timeoutMs)
    {
        if (!thread_.joinable())
            return std::nullopt;
        auto promise = std::make_shared<std::promise<T>>();
        std::future<T> answer = promise->get_future();
        push(Command { CallCmd { [promise, call](JournalStore* store, const std::deque<Command>& kept,
                                     bool written) { promise->set_value(call(store, kept, written)); } } },
            true);
        if (answer.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
            return std::nullopt;
        return answer.get();
    }

    void setRetryInterval(int ms);

    bool isWorking() const;
    QString problem() const;
    qint64 pending() const;
    QString path() const { return path_; }
    const QString& token() const { return token_; }
    bool started() const { return thread_.joinable(); }

private:
    void run(std::promise<OpenResult> opened);

    void pruneOldLogs();

    /** Opens the database; on failure enters the failing state. */
    bool tryOpen(OpenResult* result);

    void leaveFailure();

    /** Enters the failing state; the database stays open for reading unless it is unusable. */
    void enterFailure(const JournalStoreError& e, OpenResult* result, bool closeStore = true);

    QString failureMessage(const QString& reason) const;

    template <typename F> void notify(F f)
    {
        Journal* j = journal_;
        QMetaObject::invokeMethod(
            j, [j, f] { f(j); }, Qt::QueuedConnection);
    }

    void apply(const Command& command, qint64& appended);

    Clock::time_point retryAt() const;
    void retryNow();

    void committed(qint64 appended);

    /** Writes @p batch in order, one transaction between answers; what fails is kept for the next try. */
    void process(std::deque<Command>& batch);

    /** Keeps the writes of @p batch from @p from on in memory, answering its calls from them. */
    void keep(std::deque<Command>& batch, size_t from);

    Journal* journal_;
    const QString token_;
    QString path_;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Command> queue_;
    bool stopping_ = false;
    bool urgent_ = false;
    qint64 pending_ = 0;
    qint64 queuedRows_ = 0; ///< rows queued since the worker last took the queue
    qint64 overflow_ = 0;
    QString problem_;
    std::chrono::milliseconds retry_ { 10000 };
    Clock::time_point nextRetry_ {};

    // The worker thread's own.
    std::unique_ptr<JournalStore> store_;
    std::unique_ptr<JournalOwnerLock> owner_;
    bool failing_ = false;
    bool setAsideNext_ = false;
    QString lastReason_;
    QHash<qint64, JournalLogRecord> logs_;

    friend class Journal;
};
