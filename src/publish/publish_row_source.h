#pragma once

#include "base/reading_fields.h"

#include <QList>
#include <QString>

/** One row waiting to be published. */
struct PublishRow {
    qint64 cursor = 0; ///< the row's place in its source; rows come in increasing order
    QString run; ///< the unique id of the log the row belongs to
    ReadingFields fields;
};

/**
 * Where the publisher takes its rows from and keeps its cursor: the journal
 * in the program, a list in memory in tests. The cursor is the place of the
 * last row the broker acknowledged; everything after it is published, in
 * order, and a restart resumes there.
 *
 * The publisher calls these on its own thread, one batch at a time, and
 * expects each call to take no longer than a short local read: no network.
 */
class PublishRowSource {
public:
    virtual ~PublishRowSource() = default;

    /** The cursor stored for this broker; rows up to it need no publishing. */
    virtual qint64 storedCursor() = 0;
    /** Up to @p limit rows after @p cursor, in order; fewer (or none) when fewer are there. */
    virtual QList<PublishRow> rowsAfter(qint64 cursor, int limit) = 0;
    /**
     * Stores @p cursor: every row up to it was acknowledged. Called on every
     * acknowledgement that moves it, so an implementation that writes to
     * disk should gather several into one write.
     */
    virtual void storeCursor(qint64 cursor) = 0;
};
