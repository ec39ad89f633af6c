#pragma once

#include "publish/broker_notice.h"
#include "publish/publish_settings.h"
#include "publish/publish_status.h"
#include "records/record_sink.h"

#include <QObject>

#include <memory>

class Journal;
class JournalRowSource;
class ReadingPublisher;

/**
 * Publishing as one more sink of the reading path: every row the journal
 * took is published to the broker (see ReadingPublisher) from the journal
 * (see JournalRowSource), so an outage or a restart loses nothing. The
 * window and the logger own one each while publishing is on.
 *
 * Lives on the owner's thread; nothing in it waits for the network. The
 * journal must outlive it.
 */
class PublishingSink : public QObject {
    Q_OBJECT
public:
    PublishingSink(const PublishSettings& settings, Journal& journal, QObject* parent = nullptr);
    /** Says "offline" and stores the cursor; rows not acknowledged are published by the next run. */
    ~PublishingSink() override;

    /**
     * Publishes the rows of @p log, a log just started in the journal, and
     * those its earlier runs left unpublished, and connects. Waits for the
     * journal once. False when the journal cannot be written: the rows
     * logged from now on are published all the same, but none are kept for
     * a later run.
     */
    bool start(qint64 log);
    /**
     * The face's rows now go to @p log: a table was opened or emptied, or
     * rows of an earlier run were restored into the log. Its rows follow
     * the earlier ones; rows it already holds that this sink was not given
     * are read from the journal. Waits for the journal once.
     */
    void logStarted(qint64 log);
    /** A row the journal took for the current log; returns at once. */
    void rowLogged(const LoggedRow& row);

    /**
     * At the end of a run: while the broker is connected, lets the event
     * loop run until every row logged so far is acknowledged, for at most
     * @p ms. True when none is left waiting.
     */
    bool drain(int ms);

    const PublishSettings& settings() const { return settings_; }
    PublishStatus status() const;

signals:
    /** From ReadingPublisher::notice(): a problem with the broker, or that it is back. */
    void notice(const BrokerNotice& notice);
    void statusChanged(const PublishStatus& status);

private:
    PublishSettings settings_;
    std::unique_ptr<JournalRowSource> source_;
    std::unique_ptr<ReadingPublisher> publisher_; ///< goes before the source it reads
};
