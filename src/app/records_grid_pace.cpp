/*
 * Holds the grid model's window while readings are logged. The first live Reading holds the model,
 * and the last one to end asks the pacer for a pass. pass() releases the model and, if rows came
 * in while it was held, follows the newest row. Rows appended with no hold in place are followed
 * at once.
 */
#include "app/records_grid_pace.h"

#include "app/records_grid_model.h"
#include "app/records_grid_view.h"
#include "records/records_table.h"

RecordsGridPace::RecordsGridPace(RecordsTable& table, RecordsGridView& grid, QObject* parent)
    : QObject(parent)
    , grid_(grid)
    , shown_(*grid.recordsModel())
{
    pacer_.setInterval(Interval);
    connect(&pacer_, &RepaintPacer::pass, this, &RecordsGridPace::pass);
    connect(&table, &RecordsTable::rowsAppended, this, &RecordsGridPace::onRowsAppended);
}

RecordsGridPace::Reading::Reading(RecordsGridPace& pace)
    : pace_(pace)
{
    if (pace_.readings_++ == 0)
        pace_.shown_.hold();
}

RecordsGridPace::Reading::~Reading()
{
    if (--pace_.readings_ == 0)
        pace_.pacer_.request();
}

void RecordsGridPace::onRowsAppended()
{
    if (shown_.isHeld())
        followDue_ = true;
    else
        follow();
}

void RecordsGridPace::pass()
{
    // A pass while a reading is still alive changes nothing; the reading's end asks for another.
    if (readings_ > 0)
        return;
    shown_.release();
    if (followDue_) {
        followDue_ = false;
        follow();
    }
}

void RecordsGridPace::follow()
{
    if (shown_.showsTableEnd())
        grid_.showTableRow(shown_.tableRowCount() - 1);
}
