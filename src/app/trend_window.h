#pragma once

#include "records/trend_series.h"

#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QSplitter;
class QTableWidget;
class QToolButton;
class RecordsTable;
class TrendPlot;

/**
 * The trend window: the rows of the table the main window shows (logged,
 * restored or opened) as a trend over time that can be zoomed, panned and
 * read, with the statistics of the rows in view and of the whole table for
 * the unit shown, and exports of the picture (PNG, SVG) and of the rows in
 * view (CSV). A window of its own, resizable and maximisable.
 *
 * It follows the table through its signals and reads it through snapshots,
 * at most 25 times a second however fast rows come in.
 */
class TrendWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrendWindow(const RecordsTable& table, QWidget* parent = nullptr);
    ~TrendWindow() override;

    /** Shows the window beside @p mainWindow (right of it where the screen has room) and raises it. */
    void showBeside(const QWidget* mainWindow);

    /** Reads the table's rows now instead of at the next update tick. */
    void refresh();

    TrendPlot* plot() const { return plot_; }
    const TrendSeries& series() const { return series_; }
    QComboBox* unitBox() const { return unitBox_; }
    QComboBox* axisBox() const { return axisBox_; }
    QToolButton* followButton() const { return followButton_; }
    QTableWidget* statisticsTable() const { return statistics_; }
    QLabel* readOutLabel() const { return readOut_; }

    /** Writes the rows in view as CSV (as the record files' CSV export); false with the reason in @p error.
     */
    bool saveRowsInView(const QString& path, QString* error) const;

private:
    void tableChanged();
    void tableReset();
    void updateUnits();
    void updateStatistics();
    void chooseFile(int kind);

    const RecordsTable& table_;
    TrendSeries series_;
    TrendPlot* plot_ = nullptr;
    QComboBox* unitBox_ = nullptr;
    QComboBox* axisBox_ = nullptr;
    QToolButton* followButton_ = nullptr;
    QToolButton* homeButton_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTableWidget* statistics_ = nullptr;
    QLabel* readOut_ = nullptr;
    QTimer rowsTimer_; ///< coalesces the table's changes
    QTimer statisticsTimer_; ///< coalesces the statistics of the view
    bool reset_ = true;
};
