#pragma once

#include "publish/publish_row_source.h"
#include "records/journal_publishing.h"
#include "records/journal_row_reader.h"

#include <QString>
#include <QTimer>

#include <deque>

class Journal;

/**
 * The journal as a publisher's row source: the rows of every log that
 * publishes under one broker key, in order, from the cursor kept in the
 * journal, so a restart resumes where the broker last acknowledged.
 *
 * A row's cursor is its log's number in the journal file times 2^32 plus its
 * place in the log. Rows just logged are handed out from memory at once,
 * before the journal's next commit; older ones (a backlog, the logs of an
 * earlier run) are read from the file (see JournalRowReader). The memory
 * keeps at most tailRows of them, so a long outage costs the file, not
 * memory.
 *
 * The cursor goes to the journal at most once a second and when the source
 * ends: after a crash the broker may get the last second's rows again, with
 * their run and number.
 */
class JournalRowSource : public PublishRowSource {
public:
    static constexpr int tailRows = 20000;
    static constexpr int cursorWriteMs = 1000;

    /** Rows of logs publishing under @p key (see PublishSettings::cursorKey()). */
    JournalRowSource(Journal& journal, QString key);
    /** Stores the last cursor. */
    ~JournalRowSource() override;
    JournalRowSource(const JournalRowSource&) = delete;
    JournalRowSource& operator=(const JournalRowSource&) = delete;

    /**
     * Publishes the rows of @p log from now on; its earlier logs under the
     * key go first, then the rows the log already holds (logged before
     * publishing began, or restored into it), then the rows appended from
     * now on. Waits for the journal once. False when the journal cannot be
     * written: then only the rows logged from now on are published, from
     * memory, and no cursor is kept.
     */
    bool addLog(qint64 log);
    /** A row the journal took for the log of the last addLog(). */
    void append(const LoggedRow& row);
    /** Rows appended so far through this source. */
    qint64 appended() const { return appended_; }
    /** The cursor of the last row appended. */
    qint64 lastCursor() const { return lastCursor_; }

    qint64 storedCursor() override { return stored_; }
    QList<PublishRow> rowsAfter(qint64 cursor, int limit) override;
    void storeCursor(qint64 cursor) override;

    static qint64 cursorOf(const JournalPlace& place) { return (place.log << 32) | place.seq; }
    static JournalPlace placeOf(qint64 cursor) { return { cursor >> 32, cursor & 0xffffffffLL }; }

private:
    /** The index of the tail row right after @p cursor, or -1 when the tail does not go on from it. */
    qsizetype tailAfter(qint64 cursor) const;
    void writeCursor();

    Journal& journal_;
    const QString key_;
    JournalRowReader reader_;
    bool fromFile_ = false; ///< the journal said where to start; false: memory only
    qint64 log_ = 0; ///< the log's number in the file
    QString run_;
    qint64 nextSeq_ = 1;
    qint64 inFile_ = 0; ///< the cursor up to which the file held every row of the log when it was added
    std::deque<PublishRow> tail_; ///< the newest rows, contiguous, not acknowledged yet
    qint64 stored_ = 0; ///< the cursor as acknowledged
    qint64 written_ = 0; ///< the cursor as last given to the journal
    qint64 lastCursor_ = 0;
    qint64 appended_ = 0;
    QTimer cursorTimer_;
};
