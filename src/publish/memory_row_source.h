#pragma once

#include "publish/publish_row_source.h"

#include <QList>

/**
 * Rows and a cursor kept in memory: for tests, benchmarks and a program
 * that publishes without a journal. The first row appended gets cursor 1.
 */
class MemoryRowSource : public PublishRowSource {
public:
    /** Appends a row of @p run and returns its cursor. */
    qint64 append(const QString& run, const ReadingFields& fields);
    /** How many rows were appended. */
    qint64 size() const { return rows_.size(); }

    qint64 storedCursor() override { return cursor_; }
    QList<PublishRow> rowsAfter(qint64 cursor, int limit) override;
    void storeCursor(qint64 cursor) override { cursor_ = cursor; }

private:
    QList<PublishRow> rows_;
    qint64 cursor_ = 0;
};
