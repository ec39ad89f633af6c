/*
 * Sizes the records grid's designed columns from measured text widths. reset() hides every model
 * column, shows those named in Designed, and works out each column's fixed need from its caption
 * and the texts any row may show. fit() adds the widest text of the rows in view, remembered
 * across calls, then narrows columns whose total passes the grid's room. scheduleFit() defers
 * fit() through a zero-interval single-shot timer, so many rows arriving in one pass of the event
 * loop cost one fit. reset() must run before fit(), since it sets the fonts, the memos and the
 * fixed needs that fit() reads.
 */
#include "app/records_grid_columns.h"

#include "app/records_grid_model.h"
#include "app/records_grid_view.h"
#include "app/text_width.h"
#include "app/widest_texts.h"
#include "records/records_table.h"

#include <QHeaderView>
#include <QStyle>
#include <QTime>

#include <algorithm>
#include <numeric>

namespace {

/** Texts a column can show whatever the rows: times in the table's format, units, values, modes. */
QStringList widestTexts(const char* field, const RecordsTable& table)
{
    const QLatin1String name(field);
    QStringList texts;
    if (name == QLatin1String("Time")) {
        // Each of the 24 hours is formatted with the table's own format, so whatever hour text
        // that format produces, of one or two digits or with a day-half marker, is among the texts
        // measured.
        for (int hour = 0; hour < 24; ++hour)
            texts << QTime(hour, 58, 58).toString(table.timeFormat());
    } else if (name == QLatin1String("DC/AC")) {
        texts << QStringLiteral("DC") << QStringLiteral("AC");
    } else if (name == QLatin1String("Value")) {
        texts = widesttexts::values();
    } else if (name == QLatin1String("Unit")) {
        texts = widesttexts::units();
    } else if (name == QLatin1String("AUTO")) {
        texts << QStringLiteral("AUTO") << QStringLiteral("MANU");
    }
    return texts;
}

// Value and Unit cells are drawn in the model's own fonts, so they must be measured in those
// fonts; any other column uses the grid's font.
QFont columnFont(const char* field, const QFont& gridFont)
{
    if (qstrcmp(field, "Value") == 0)
        return RecordsGridModel::valueFont();
    if (qstrcmp(field, "Unit") == 0)
        return RecordsGridModel::unitFont();
    return gridFont;
}

} // namespace

RecordsGridColumns::RecordsGridColumns(RecordsGridView* grid, const RecordsTable* table, QObject* parent)
    : QObject(parent)
    , grid_(grid)
    , table_(table)
{
    // A single-shot timer with zero interval fires once control is back in the event loop; start()
    // on a running timer restarts it, so repeated scheduleFit() calls lead to one fit().
    fitTimer_.setSingleShot(true);
    fitTimer_.setInterval(0);
    connect(&fitTimer_, &QTimer::timeout, this, &RecordsGridColumns::fit);
}

void RecordsGridColumns::scheduleFit()
{
    fitTimer_.start();
}

int RecordsGridColumns::shownRowsWidth(std::size_t column) const
{
    // The field's column in the table, -1 when the table lacks it; such a column needs nothing
    // from its rows.
    const int index = table_->fieldIndex(QLatin1String(Designed[column].field));
    const RecordsGridModel* shown = grid_->recordsModel();
    if (index < 0 || !shown)
        return 0;
    // Rows measured by the last fit are in rowsNeed_ already: a logged row
    // moves the window by one, so one row is measured, not the whole window.
    int widest = 0;
    // A window row maps to table row firstRow() + row. Example: the last fit measured rows 100 to
    // 120 (measuredFirst_ 100, measuredEnd_ 121); after one row is logged the window shows 101 to
    // 121, and only row 121 is measured here.
    for (int row = 0; row < shown->rowCount(); ++row) {
        const int tableRow = shown->firstRow() + row;
        if (tableRow < measuredFirst_ || tableRow >= measuredEnd_)
            widest = std::max(widest, measured_[column].advance(shown->index(row, index).data().toString()));
    }
    return widest;
}

void RecordsGridColumns::reset()
{
    const QAbstractItemModel* shown = grid_->model();
    for (int i = 0; shown && i < shown->columnCount(); ++i)
        grid_->setColumnHidden(i, true);
    const QStyle* style = grid_->style();
    // A cell draws its text inside the style's margins, left of the grid line.
    cellMargins_ = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1)
        + (grid_->showGrid() ? 1 : 0);
    const QHeaderView* header = grid_->horizontalHeader();
    const int captionMargins = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // An empty measured range makes the next fit measure every row in view afresh.
    measuredFirst_ = measuredEnd_ = 0;
    for (std::size_t i = 0; i < Designed.size(); ++i) {
        const char* field = Designed[i].field;
        fonts_[i] = columnFont(field, grid_->font());
        // Each column's memo measures in that column's font, set just above.
        measured_[i] = TextWidthMemo(fonts_[i]);
        const int caption = widestAdvance({ QLatin1String(field) }, header->font());
        // A column needs the wider of its widest possible text with cell margins and its caption
        // with header margins.
        fixedNeed_[i] = std::max(
            widestAdvance(widestTexts(field, *table_), fonts_[i]) + cellMargins_, caption + captionMargins);
        rowsNeed_[i] = 0;
        const int index = table_->fieldIndex(QLatin1String(field));
        if (index >= 0)
            grid_->setColumnHidden(index, false);
    }
    fit();
}

void RecordsGridColumns::fit()
{
    // Stopping the timer keeps a fit already scheduled from running again right after this one.
    fitTimer_.stop();
    std::array<int, Designed.size()> needed {};
    std::array<int, Designed.size()> widths {};
    for (std::size_t i = 0; i < Designed.size(); ++i)
        rowsNeed_[i] = std::max(rowsNeed_[i], shownRowsWidth(i));
    if (const RecordsGridModel* shown = grid_->recordsModel()) {
        measuredFirst_ = shown->firstRow();
        measuredEnd_ = shown->firstRow() + shown->rowCount();
    }
    for (std::size_t i = 0; i < Designed.size(); ++i) {
        // Example: fixed need 40, rows need 30, margins 5 gives max(40, 35) = 40; with a designed
        // width of 43 the column stays 43.
        needed[i] = std::max(fixedNeed_[i], rowsNeed_[i] + cellMargins_);
        widths[i] = std::max(Designed[i].width, needed[i]);
    }
    // Past the room, columns give back what they have beyond their texts, the roomiest first.
    int excess = std::accumulate(widths.begin(), widths.end(), 0) - grid_->columnsRoom();
    // One pixel at a time goes to the column with the most width above its need; on a tie the
    // lower index wins, since only a strictly larger slack replaces it. Example: widths 50 and 60,
    // needs 45 and 50, excess 3: the second column gives all 3 and ends at 57. When no column has
    // slack left, the loop stops and the excess stays.
    while (excess > 0) {
        std::size_t roomiest = 0;
        for (std::size_t i = 1; i < widths.size(); ++i)
            if (widths[i] - needed[i] > widths[roomiest] - needed[roomiest])
                roomiest = i;
        if (widths[roomiest] <= needed[roomiest])
            break;
        --widths[roomiest];
        --excess;
    }
    for (std::size_t i = 0; i < Designed.size(); ++i) {
        const int index = table_->fieldIndex(QLatin1String(Designed[i].field));
        // A width is set only when it differs, so a fit that changes nothing leaves the header as
        // it is.
        if (index >= 0 && grid_->columnWidth(index) != widths[i])
            grid_->setColumnWidth(index, widths[i]);
    }
}
