#pragma once

#include "records/journal_publishing.h"
#include "records/record_sink.h"

#include <QList>
#include <QString>

/**
 * Reads the rows a broker has yet to acknowledge straight from the journal's
 * file, on the thread that owns it, through a read-only connection of its
 * own: SQLite's write-ahead log lets it read what the journal's worker has
 * committed without waiting for the worker or holding it up. Rows still
 * queued in the worker are not seen.
 */
class JournalRowReader {
public:
    /** One committed row with its place and its log's run id. */
    struct Row {
        JournalPlace place;
        QString run;
        LoggedRow row;
    };

    explicit JournalRowReader(QString path);
    ~JournalRowReader();
    JournalRowReader(const JournalRowReader&) = delete;
    JournalRowReader& operator=(const JournalRowReader&) = delete;

    /**
     * Up to @p limit rows after @p cursor of the logs publishing under
     * @p key, in order of log number and place. Empty when the file cannot
     * be read; problem() then says why, and the next call tries again.
     */
    QList<Row> rowsAfter(const QString& key, const JournalPlace& cursor, int limit);
    QString problem() const { return problem_; }

private:
    bool open();
    void close();

    QString path_;
    QString connection_;
    QString problem_;
    bool open_ = false;
};
