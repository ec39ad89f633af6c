/*
 * Shows a records table's rows as a trend plot beside a two-column statistics table, and saves the
 * view as a picture or the rows in view as CSV. Table signals only arm a 40 ms single-shot timer,
 * so refresh reads a snapshot into series_ at most 25 times a second; after a reset it clears
 * series_ first. refresh then tells the plot, rebuilds the unit list and recomputes the
 * statistics. View changes from the plot arm a separate 200 ms timer that recomputes only the
 * statistics. The unit box, axis box and follow button drive the plot, and the plot reports back
 * through its own signals.
 */
#include "app/trend_window.h"

#include "decode/unit_glyphs.h"
#include "records/csv_export.h"
#include "records/csv_row_writer.h"
#include "records/records_table.h"
#include "records/safe_file_writer.h"
#include "records/statistics_text.h"
#include "records/table_store_error.h"
#include "records/view/trend_plot.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <string>

namespace {

/** Rows of the statistics table. */
enum StatisticsRow {
    // Each enumerator is a row index of the statistics table and of the texts list in
    // updateStatistics; Rows, after the last, is the row count, 11.
    Count,
    Overloads,
    Mean,
    Deviation,
    Minimum,
    MinimumNumber,
    MinimumAt,
    Maximum,
    MaximumNumber,
    MaximumAt,
    Integral,
    Rows
};

// One header text per StatisticsRow enumerator before Rows, in the same order, so a row added to
// one must go in at the same place in the other; the indented entries label the row number and
// time of the extreme above them.
const char* const kRowNames[] = { "Count", "Overloads", "Mean", "Standard deviation", "Minimum", "  No",
    "  at", "Maximum", "  No", "  at", "Integral" };

// The values index the filters and suffixes arrays in chooseFile, so their order must match those
// arrays.
enum Export { Png, Svg, Csv };

QToolButton* button(QWidget* parent, const QString& text, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// reset_ starts true, so the refresh at the end of the constructor clears series_ and picks the
// unit of the newest rows.
TrendWindow::TrendWindow(const RecordsTable& table, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , table_(table)
{
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(tr("Trend"));
    // The plot draws from series_, and series_ is filled only in refresh.
    plot_ = new TrendPlot(series_, this);
    plot_->setObjectName(QStringLiteral("TrendPlot"));

    unitBox_ = new QComboBox(this);
    unitBox_->setToolTip(tr("The unit whose readings are drawn and counted"));
    axisBox_ = new QComboBox(this);
    // Index 0 is the time axis and 1 the row number; the activated handler and refresh both rely
    // on this order.
    axisBox_->addItems({ tr("Date and time"), tr("Row number") });
    followButton_ = button(this, tr("Follow"), tr("Keep the newest readings in view (F)"));
    followButton_->setCheckable(true);
    followButton_->setChecked(plot_->follows());
    homeButton_ = button(this, tr("Home"), tr("Show every reading (Home)"));
    auto* png = button(this, tr("PNG…"), tr("Save the view as a PNG picture"));
    auto* svg = button(this, tr("SVG…"), tr("Save the view as an SVG drawing"));
    auto* csv = button(this, tr("CSV…"), tr("Save the readings in view as CSV"));

    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(tr("Unit:"), this));
    tools->addWidget(unitBox_);
    tools->addWidget(new QLabel(tr("Axis:"), this));
    tools->addWidget(axisBox_);
    tools->addWidget(followButton_);
    tools->addWidget(homeButton_);
    tools->addStretch();
    tools->addWidget(png);
    tools->addWidget(svg);
    tools->addWidget(csv);

    // Column 0 holds the figures for the rows in view, column 1 those for the whole table.
    statistics_ = new QTableWidget(Rows, 2, this);
    statistics_->setHorizontalHeaderLabels({ tr("In view"), tr("Whole table") });
    QStringList names;
    for (const char* name : kRowNames)
        names << tr(name);
    statistics_->setVerticalHeaderLabels(names);
    statistics_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    statistics_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statistics_->setMinimumWidth(300);

    splitter_ = new QSplitter(this);
    splitter_->addWidget(plot_);
    splitter_->addWidget(statistics_);
    // When the window widens, only the plot grows; the statistics panel keeps its width.
    splitter_->setStretchFactor(0, 1);

    readOut_ = new QLabel(this);
    readOut_->setText(tr("Wheel: zoom · drag: pan · right drag: zoom to box · Home: all · F: follow"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(splitter_, 1);
    layout->addWidget(readOut_);
    resize(1180, 560);

    // A 40 ms single shot limits table reads to 25 a second, and the statistics of a moving view
    // wait 200 ms.
    rowsTimer_.setSingleShot(true);
    rowsTimer_.setInterval(40);
    statisticsTimer_.setSingleShot(true);
    statisticsTimer_.setInterval(200);
    connect(&rowsTimer_, &QTimer::timeout, this, &TrendWindow::refresh);
    connect(&statisticsTimer_, &QTimer::timeout, this, &TrendWindow::updateStatistics);
    // The table is held by reference, so it must outlive this window; its signals only schedule
    // work for refresh.
    connect(&table, &RecordsTable::rowsAppended, this, &TrendWindow::tableChanged);
    connect(&table, &RecordsTable::tableReset, this, &TrendWindow::tableReset);

    connect(unitBox_, &QComboBox::activated, this,
        [this](int index) { plot_->setQuantity(unitBox_->itemData(index).toInt()); });
    connect(axisBox_, &QComboBox::activated, this, [this](int index) {
        plot_->setAxis(index == 1 ? TrendSeries::Axis::RowNumber : TrendSeries::Axis::Time);
    });
    connect(followButton_, &QToolButton::toggled, plot_, &TrendPlot::setFollow);
    // The two connections mirror each other; setChecked to the state already held emits no
    // toggled, which ends the round trip.
    connect(plot_, &TrendPlot::followChanged, followButton_, &QToolButton::setChecked);
    connect(homeButton_, &QToolButton::clicked, plot_, &TrendPlot::home);
    connect(plot_, &TrendPlot::viewChanged, this, [this] {
        // A running timer is left alone rather than restarted, so a steady stream of view changes
        // still recomputes every 200 ms instead of waiting for the stream to stop.
        if (!statisticsTimer_.isActive())
            statisticsTimer_.start();
    });
    connect(plot_, &TrendPlot::cursorChanged, readOut_, &QLabel::setText);
    connect(png, &QToolButton::clicked, this, [this] { chooseFile(Png); });
    connect(svg, &QToolButton::clicked, this, [this] { chooseFile(Svg); });
    connect(csv, &QToolButton::clicked, this, [this] { chooseFile(Csv); });
    refresh();
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::showBeside(const QWidget* mainWindow)
{
    // The window is placed only when it is hidden, so a window the user has moved stays where it
    // is.
    if (!isVisible() && mainWindow) {
        const QRect main = mainWindow->frameGeometry();
        const QScreen* screen = mainWindow->screen();
        const QRect room = screen ? screen->availableGeometry() : QRect();
        QPoint at(main.right() + 8, main.top());
        // For example, a main frame ending at x 700 puts the window at 708; with width 1180 and
        // the screen's right edge at 1365, 1888 overflows and x becomes max(0, 185) = 185.
        if (room.isValid() && at.x() + width() > room.right())
            at.setX(std::max(room.left(), room.right() - width()));
        move(at);
    }
    // A second call on a visible window only brings it forward.
    show();
    raise();
    activateWindow();
}

void TrendWindow::tableChanged()
{
    // Rows arriving while the timer runs share its single pending refresh.
    if (!rowsTimer_.isActive())
        rowsTimer_.start();
}

void TrendWindow::tableReset()
{
    reset_ = true;
    tableChanged();
}

void TrendWindow::refresh()
{
    rowsTimer_.stop();
    // The flag is copied before it is cleared because the unit is reset only after the new rows
    // are read.
    const bool reset = reset_;
    if (reset_) {
        series_.clear();
        reset_ = false;
    }
    // A closed table leaves series_ unread, so it stays empty after a reset.
    if (table_.isOpen())
        series_.update(table_.snapshot());
    // A new table shows the unit of its newest rows.
    if (reset)
        plot_->setQuantity(-1);
    // The units come before the statistics because updateStatistics reads the plot's quantity and
    // view.
    plot_->seriesChanged();
    updateUnits();
    updateStatistics();
    const bool dated = series_.onCalendar();
    axisBox_->setItemText(0, dated ? tr("Date and time") : tr("Time of day"));
    // Without any time the rows can only stand in line.
    if (!series_.timed() && series_.count() > 0 && plot_->axis() == TrendSeries::Axis::Time) {
        // Box and plot are switched together, since setCurrentIndex does not emit activated.
        axisBox_->setCurrentIndex(1);
        plot_->setAxis(TrendSeries::Axis::RowNumber);
    }
}

void TrendWindow::updateUnits()
{
    QStringList names;
    for (const auto& q : series_.quantities())
        names << ReadingStatistics::shownUnit(q.unit, q.acDc);
    QStringList shown;
    for (int i = 0; i < unitBox_->count(); ++i)
        shown << unitBox_->itemText(i);
    // The box is rebuilt only when its texts differ, so an unchanged list keeps the current
    // selection.
    if (names != shown) {
        unitBox_->clear();
        for (qsizetype i = 0; i < names.size(); ++i)
            unitBox_->addItem(names[i], int(i));
    }
    // With no quantity (-1), or one not in the box, findData gives -1 and the selection stays as
    // it is.
    const int current = unitBox_->findData(plot_->quantity());
    if (current >= 0)
        unitBox_->setCurrentIndex(current);
}

void TrendWindow::updateStatistics()
{
    // Stopping the timer lets this call, made directly from refresh, take the place of a pending
    // delayed one.
    statisticsTimer_.stop();
    const auto [x0, x1] = plot_->view();
    const auto inView = series_.statistics(x0, x1, plot_->axis());
    const auto whole = series_.statistics();
    const int quantity = plot_->quantity();
    // Finds the summary whose unit and acDc match the plot's quantity; a list without that pair
    // gives null, and the column is left blank.
    const auto figuresOf
        = [&](const QList<ReadingStatistics::Summary>& list) -> const ReadingStatistics::Summary* {
        if (quantity < 0)
            return nullptr;
        const auto& q = series_.quantities()[size_t(quantity)];
        for (const auto& s : list) {
            if (s.unit == q.unit && s.acDc == q.acDc)
                return &s;
        }
        return nullptr;
    };
    const QString unit = plot_->valueTitle();
    const auto fill = [&](int column, const ReadingStatistics::Summary* s) {
        // Starts with Rows empty strings, so every row not set below shows blank, including all
        // value rows when count is 0.
        QStringList texts(Rows);
        if (s) {
            texts[Count] = QString::number(s->count);
            texts[Overloads] = QString::number(s->overloads);
            if (s->count > 0) {
                const QString plain = UnitGlyphs::toDisplay(s->unit);
                texts[Mean] = StatisticsText::number(s->mean) + QLatin1Char(' ') + plain;
                texts[Deviation] = StatisticsText::number(s->standardDeviation) + QLatin1Char(' ') + plain;
                texts[Minimum] = StatisticsText::number(s->minimum.value) + QLatin1Char(' ') + plain;
                texts[MinimumNumber] = QString::number(s->minimum.number);
                texts[MinimumAt] = StatisticsText::timeText(s->minimum.msecs, s->minimum.onCalendar);
                texts[Maximum] = StatisticsText::number(s->maximum.value) + QLatin1Char(' ') + plain;
                texts[MaximumNumber] = QString::number(s->maximum.number);
                texts[MaximumAt] = StatisticsText::timeText(s->maximum.msecs, s->maximum.onCalendar);
            }
            // An integral shows with its unit; without one, a dash appears only when the integral
            // unit is empty too, otherwise the cell stays blank.
            if (s->integral)
                texts[Integral] = StatisticsText::number(*s->integral) + QLatin1Char(' ') + s->integralUnit;
            else if (s->integralUnit.isEmpty())
                texts[Integral] = tr("—");
        }
        for (int row = 0; row < Rows; ++row) {
            QTableWidgetItem* item = statistics_->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                statistics_->setItem(row, column, item);
            }
            // Trimming drops the trailing space left when the unit text is empty.
            item->setText(texts[row].trimmed());
        }
    };
    fill(0, figuresOf(inView));
    fill(1, figuresOf(whole));
    // The figures are read whole: the panel is as wide as they need, and never narrower than before.
    statistics_->resizeColumnsToContents();
    // The width is the row header plus all columns, both frame edges and 2 pixels of slack.
    const int needed = statistics_->verticalHeader()->width() + statistics_->horizontalHeader()->length()
        + 2 * statistics_->frameWidth() + 2;
    if (needed > statistics_->minimumWidth())
        statistics_->setFixedWidth(needed);
    statistics_->setToolTip(unit.isEmpty() ? QString() : tr("Statistics of the readings in %1").arg(unit));
}

bool TrendWindow::saveRowsInView(const QString& path, QString* error) const
{
    const RecordsSnapshot& rows = series_.rows();
    const auto [x0, x1] = plot_->view();
    const qint64 first = series_.lowerBound(x0, plot_->axis());
    // The end is sought just above x1, so a row lying exactly on the view's right edge is written
    // too.
    const qint64 end = series_.lowerBound(std::nextafter(x1, INFINITY), plot_->axis());
    try {
        // The fields are checked before any file is written, so a table the CSV export refuses
        // leaves path untouched.
        CsvExport::checkFields(rows);
    } catch (const TableStoreError& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return SafeFileWriter::write(
        path,
        [&](QIODevice& out) {
            // A negative result from write is an error and fails the save.
            if (out.write(CsvExport::line(CsvExport::columnNames())) < 0)
                return false;
            CsvRowWriter writer(rows, rows.stamps());
            std::string buffer;
            for (qint64 row = first; row < end; ++row) {
                writer.append(buffer, row);
                // The buffer is flushed once it passes 65536 bytes and after the last row; an
                // empty range writes only the header line.
                if (buffer.size() > 1 << 16 || row + 1 == end) {
                    // A short write counts as a failure, like an error.
                    if (out.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size()))
                        return false;
                    buffer.clear();
                }
            }
            return true;
        },
        error);
}

void TrendWindow::chooseFile(int kind)
{
    // Both arrays are indexed by the Export value passed as kind.
    static const char* const filters[] = { "PNG picture (*.png)", "SVG drawing (*.svg)", "CSV file (*.csv)" };
    static const char* const suffixes[] = { "png", "svg", "csv" };
    // Not modal to the program: readings go on being logged while the dialog is open.
    auto* dialog = new QFileDialog(this, tr("Save"), QString(), tr(filters[kind]));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QLatin1String(suffixes[kind]));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The save runs only when a path is accepted, and the dialog deletes itself once closed.
    connect(dialog, &QFileDialog::fileSelected, this, [this, kind](const QString& path) {
        QString error;
        const bool saved = kind == Csv
            ? saveRowsInView(path, &error)
            : plot_->savePicture(
                path, kind == Png ? TrendPlot::Picture::Png : TrendPlot::Picture::Svg, &error);
        if (!saved) {
            // The warning box is opened window-modal and deletes itself when closed, so logging is
            // not blocked while it shows.
            auto* box = new QMessageBox(QMessageBox::Warning, tr("Trend"),
                tr("%1 could not be saved: %2").arg(path, error), QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
    });
    dialog->open();
}
