#pragma once

#include "decode/view/repaint_pacer.h"

#include <QObject>

class RecordsGridModel;
class RecordsGridView;
class RecordsTable;

/**
 * Keeps the records grid to a pace of its own while readings are logged.
 * The grid follows the newest row (showing and selecting it) while the user
 * stays at its end. A row logged by a reading moves the grid's window at
 * once when the grid's last move is at least Interval milliseconds old, and
 * otherwise at the next Interval boundary together with every row logged
 * up to then: a fast meter moves the grid, scrolls it and measures its
 * columns about 20 times a second rather than at every reading. Rows
 * appended in any other way (a file opened, a test) show at once.
 */
class RecordsGridPace : public QObject {
    Q_OBJECT
public:
    /** Milliseconds between two moves of the grid while readings come fast. */
    static constexpr int Interval = 50;

    RecordsGridPace(RecordsTable& table, RecordsGridView& grid, QObject* parent = nullptr);

    /** Rows logged while a Reading lives show at the grid's next pass. */
    class Reading {
    public:
        explicit Reading(RecordsGridPace& pace);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        RecordsGridPace& pace_;
    };

    RepaintPacer& pacer() { return pacer_; }

private:
    void onRowsAppended();
    void pass();
    /** Shows and selects the newest row while the grid is at the table's end. */
    void follow();

    RecordsGridView& grid_;
    RecordsGridModel& shown_;
    RepaintPacer pacer_;
    int readings_ = 0; ///< Reading objects alive
    bool followDue_ = false;
};
