/*
 * append() numbers rows from one, and rowsAfter() pages through them; the stored cursor is only
 * held.
 */
#include "publish/memory_row_source.h"

#include <algorithm>

qint64 MemoryRowSource::append(const QString& run, const ReadingFields& fields)
{
    const qint64 cursor = rows_.size() + 1;
    rows_.append(PublishRow { cursor, run, fields });
    return cursor;
}

QList<PublishRow> MemoryRowSource::rowsAfter(qint64 cursor, int limit)
{
    // Cursors are the list's places counted from one.
    const qint64 first = std::max<qint64>(cursor, 0);
    if (limit <= 0 || first >= rows_.size())
        return {};
    return rows_.mid(first, std::min<qint64>(limit, rows_.size() - first));
}
