#pragma once

#include <QtGlobal>

#include <deque>
#include <optional>

/**
 * Rows published and not yet acknowledged, in the order they were sent.
 * Acknowledgements may come in any order; the acknowledged cursor moves
 * only over an unbroken run of acknowledged rows from the oldest one, so a
 * row is never counted as delivered while an older one is not.
 */
class InFlightRows {
public:
    /** Starts from @p acknowledged, the cursor already delivered. */
    explicit InFlightRows(qint64 acknowledged = 0)
        : acknowledged_(acknowledged)
    {
    }

    /** The row at @p cursor went out as message @p mid. */
    void sent(qint64 cursor, int mid);
    /**
     * Message @p mid was acknowledged. Returns the new acknowledged cursor
     * when it moved; nothing for a message that is not a row in flight.
     */
    std::optional<qint64> acknowledge(int mid);
    /** Forgets every row in flight (the connection ended; they go again). */
    void clear() { rows_.clear(); }

    int size() const { return int(rows_.size()); }
    qint64 acknowledged() const { return acknowledged_; }

private:
    struct Row {
        qint64 cursor;
        int mid;
        bool acked;
    };
    std::deque<Row> rows_;
    qint64 acknowledged_;
};
