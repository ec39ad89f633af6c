/*
 * Shows a trend chart of a ChartPager's current page with a tool row for paging, fill style and
 * enlarging, plus hidden alarm-limit boxes. The pager holds the data and page state: the widget
 * forwards clicks and edits to it and redraws when it signals pageChanged or controlsChanged.
 * Redraws are coalesced by a single-shot timer; flushRedraw sets the X range and draws per-column
 * envelopes when a page has more points than plot columns, else feeds the points to the area and
 * line series, appending one new point where it can. The chart can be rendered into an image and
 * saved as BMP.
 */
#include "records/view/trend_chart_widget.h"

#include "records/chart_pager.h"
#include "records/view/chart_envelope_item.h"
#include "records/whole_number.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// At most 25 redraws a second, however fast readings arrive.
constexpr int redrawIntervalMs = 40;

const QColor areaPen(0, 128, 255);
const QColor linePen(128, 255, 0);
const QColor axisLine(0, 64, 128);
// The same colour is written out as rgb(192, 220, 248) in the style sheet of the constructor; the
// two go together.
const QColor chartColour(192, 220, 248);

// Auto-raised button at x, 3 px down, 22 px high; SP_CustomBase means no icon, for the page-number
// button that shows text.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon,
    int x, int width = 24)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    b->setGeometry(x, 3, width, 22);
    return b;
}
/** Width of the page-number button while its number is short. */
constexpr int pageButtonWidth = 24;
} // namespace

QString TrendChartWidget::bitmapPath()
{
    return QDir::home().filePath(QStringLiteral("databmp.bmp"));
}

QRect TrendChartWidget::enlargedBounds(QSize outer)
{
    // Keeps 12 px of the width and 85 px of the height free; a 1024 × 768 outer size gives
    // QRect(2, 28, 1012, 683).
    return QRect(2, 28, outer.width() - 12, outer.height() - 85);
}

TrendChartWidget::TrendChartWidget(ChartPager& pager, QWidget* parent)
    : QWidget(parent)
    , pager_(pager)
{
    setObjectName(QStringLiteral("Chtshow"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, chartColour);
    setPalette(pal);
    // The window around the chart is black; keep the tool row readable whatever it inherits.
    setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"
                                 "QCheckBox { background: transparent; color: black; }"
                                 "QToolButton { background: transparent; color: blue; }"
                                 "QGraphicsView { background: rgb(192, 220, 248); border: none; }"));

    buildChart();
    buildToolRow();
    buildAlarmBoxes();

    // The first scheduleRedraw of a burst starts the timer and later ones meet it running, so
    // there is at most one redraw per interval.
    redrawTimer_.setSingleShot(true);
    redrawTimer_.setInterval(redrawIntervalMs);
    connect(&redrawTimer_, &QTimer::timeout, this, &TrendChartWidget::flushRedraw);
    connect(&pager_, &ChartPager::pageChanged, this, &TrendChartWidget::scheduleRedraw);
    connect(&pager_, &ChartPager::controlsChanged, this, &TrendChartWidget::showControls);

    // The buttons, visible series and Y range match the pager before any signal, and the first
    // page is drawn now instead of after the interval.
    showControls();
    flushRedraw();
}

TrendChartWidget::~TrendChartWidget() = default;

void TrendChartWidget::buildChart()
{
    chart_ = new QChart;
    chart_->setObjectName(QStringLiteral("Chtshow"));
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->legend()->hide();
    chart_->setTitle(QStringLiteral("  "));
    QLinearGradient background(0, 0, 0, 1);
    // ObjectMode spans the gradient over the whole background whatever its size: grey at the top
    // to white at the bottom.
    background.setCoordinateMode(QGradient::ObjectMode);
    background.setColorAt(0, QColor(192, 192, 192));
    background.setColorAt(1, Qt::white);
    chart_->setBackgroundBrush(background);
    chart_->setPlotAreaBackgroundBrush(Qt::white);
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setMargins(QMargins(4, 20, 8, 4));
    chart_->setBackgroundRoundness(0);
    chart_->layout()->setContentsMargins(0, 0, 0, 0);

    areaUpper_ = new QLineSeries(chart_);
    // areaUpper_ is never added to the chart: it only holds the area's upper edge, and with no
    // lower series the area fills down to zero.
    series2_ = new QAreaSeries(areaUpper_);
    series2_->setName(QStringLiteral("Series2"));
    series2_->setColor(Qt::blue);
    series2_->setBorderColor(areaPen);
    series2_->setPen(QPen(areaPen, 1));
    series2_->setBrush(QColor(Qt::blue));
    series2_->setPointsVisible(false);
    series2_->setPointLabelsVisible(false);

    // No parent here; addSeries hands it to the chart.
    series1_ = new QLineSeries;
    series1_->setName(QStringLiteral("Series1"));
    series1_->setPen(QPen(linePen, 1));
    series1_->setPointsVisible(false);
    series1_->setPointLabelsVisible(false);
    series1_->setUseOpenGL(false);

    chart_->addSeries(series2_);
    chart_->addSeries(series1_);

    axisX_ = new QValueAxis;
    // Whole numbers on the X axis.
    axisX_->setLabelFormat(QStringLiteral("%.0f"));
    axisX_->setTickCount(5);
    axisY_ = new QValueAxis;
    axisY_->setLabelFormat(QStringLiteral("%g"));
    QPen axisPen(axisLine);
    axisPen.setStyle(Qt::DashLine);
    axisY_->setLinePen(axisPen);
    axisY_->setMinorTickCount(4);
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    // Both series share both axes, the same axes the envelope item maps with.
    for (QAbstractSeries* s :
        { static_cast<QAbstractSeries*>(series2_), static_cast<QAbstractSeries*>(series1_) }) {
        s->attachAxis(axisX_);
        s->attachAxis(axisY_);
    }

    // Hidden until a page has more points than plot columns.
    envelope_ = new ChartEnvelopeItem(chart_, axisX_, axisY_);
    envelope_->hide();
    // A new plot size changes how many points make a page dense.
    connect(chart_, &QChart::plotAreaChanged, this, &TrendChartWidget::scheduleRedraw);

    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing, false);
    // Dragging a rectangle zooms into it.
    view_->setRubberBand(QChartView::RectangleRubberBand);
    view_->setCursor(Qt::CrossCursor);
}

void TrendChartWidget::buildToolRow()
{
    BtFill = new QCheckBox(QStringLiteral("Fill"), this);
    BtFill->setObjectName(QStringLiteral("BtFill"));
    BtFill->setToolTip(QStringLiteral("Graphic Fill"));
    // Checked matches series 0, the area, that BtFill stands for.
    BtFill->setChecked(true);
    BtFill->setGeometry(5, 5, 42, 18);
    // clicked, not toggled, so setting the check from code sends nothing.
    connect(BtFill, &QCheckBox::clicked, this, &TrendChartWidget::btFillClick);

    Maxrecord = new QLineEdit(QStringLiteral("100"), this);
    Maxrecord->setObjectName(QStringLiteral("Maxrecord"));
    Maxrecord->setGeometry(48, 3, 41, 22);
    // Digits only; nine at most so the number always fits.
    Maxrecord->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), Maxrecord));
    // Every edit goes to the pager; an invalid_argument from it becomes conversionFailed instead
    // of leaving the slot.
    connect(Maxrecord, &QLineEdit::textChanged, this, [this](const QString& text) {
        try {
            pager_.MaxrecordExit(text);
        } catch (const std::invalid_argument& e) {
            emit conversionFailed(QString::fromStdString(e.what()));
        }
    });

    BtNew = toolButton(this, "BtNew", QStringLiteral("New"), QStyle::SP_FileIcon, 91, 30);
    BtSave = toolButton(this, "BtSave", QStringLiteral("Save"), QStyle::SP_DialogSaveButton, 125, 30);
    BtFirst = toolButton(this, "BtFirst", QStringLiteral("First"), QStyle::SP_MediaSkipBackward, 163);
    BTPrevious
        = toolButton(this, "BTPrevious", QStringLiteral("Previous"), QStyle::SP_MediaSeekBackward, 187);
    Bt10 = toolButton(this, "Bt10", QStringLiteral("Page No."), QStyle::SP_CustomBase, 211);
    Bt10->setText(QStringLiteral("1"));
    QPalette pagePalette = Bt10->palette();
    pagePalette.setColor(QPalette::ButtonText, Qt::blue);
    Bt10->setPalette(pagePalette);
    BtNext = toolButton(this, "BtNext", QStringLiteral("Next"), QStyle::SP_MediaSeekForward, 235);
    BTlast = toolButton(this, "BTlast", QStringLiteral("last"), QStyle::SP_MediaSkipForward, 259);
    // TbFd and TbSx share x 288; TbFdClick swaps which of them shows.
    TbFd = toolButton(this, "TbFd", QStringLiteral("Graphic Enlarge"), QStyle::SP_TitleBarMaxButton, 288);
    TbSx = toolButton(this, "TbSx", QStringLiteral("Graphic Restore"), QStyle::SP_TitleBarNormalButton, 288);
    TbSx->hide();

    connect(BtNew, &QToolButton::clicked, this, &TrendChartWidget::BtNewClick);
    // Save only emits saveRequested; writing the file is left to whoever is connected.
    connect(BtSave, &QToolButton::clicked, this, &TrendChartWidget::saveRequested);
    connect(BtFirst, &QToolButton::clicked, &pager_, &ChartPager::BtFirstClick);
    connect(BTPrevious, &QToolButton::clicked, &pager_, &ChartPager::BTPreviousClick);
    connect(BtNext, &QToolButton::clicked, &pager_, &ChartPager::BtNextClick);
    connect(BTlast, &QToolButton::clicked, &pager_, &ChartPager::BTlastClick);
    connect(TbFd, &QToolButton::clicked, this, &TrendChartWidget::TbFdClick);
    connect(TbSx, &QToolButton::clicked, this, &TrendChartWidget::TbFdClick);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({ QStringLiteral("atile"), QStringLiteral("btile") });
    ComboBox1->hide();
    // The chosen index goes straight to ShowSeries; 0 is the area series and 1 the line, as
    // showControls reads them.
    connect(ComboBox1, &QComboBox::activated, &pager_, &ChartPager::ShowSeries);
}

void TrendChartWidget::buildAlarmBoxes()
{
    // Kept off screen: they hold the alarm switches and limits the evaluation reads.
    auto signedDigits = QRegularExpression(QStringLiteral("[-+0-9]{0,10}"));
    Setmax = new QLineEdit(QStringLiteral("4000"), this);
    Setmax->setObjectName(QStringLiteral("Setmax"));
    SetMin = new QLineEdit(QStringLiteral("-4000"), this);
    SetMin->setObjectName(QStringLiteral("SetMin"));
    SetMaxB = new QCheckBox(QStringLiteral("SetMax:"), this);
    SetMaxB->setObjectName(QStringLiteral("SetMaxB"));
    SetMinB = new QCheckBox(QStringLiteral("SetMin: "), this);
    SetMinB->setObjectName(QStringLiteral("SetMinB"));
    DELDATA = new QPushButton(QStringLiteral("DELDATA"), this);
    DELDATA->setObjectName(QStringLiteral("DELDATA"));
    for (QWidget* w : std::initializer_list<QWidget*> { Setmax, SetMin, SetMaxB, SetMinB, DELDATA })
        w->hide();
    for (QLineEdit* box : { Setmax, SetMin })
        box->setValidator(new QRegularExpressionValidator(signedDigits, box));

    // Editing either box or clicking its check box re-emits that side's limit; the check box's own
    // state is not part of the signal.
    connect(Setmax, &QLineEdit::textChanged, this, [this] { alarmLimitChanged(Setmax, true); });
    connect(SetMaxB, &QCheckBox::clicked, this, [this] { alarmLimitChanged(Setmax, true); });
    connect(SetMin, &QLineEdit::textChanged, this, [this] { alarmLimitChanged(SetMin, false); });
    connect(SetMinB, &QCheckBox::clicked, this, [this] { alarmLimitChanged(SetMin, false); });
    connect(DELDATA, &QPushButton::clicked, &pager_, &ChartPager::DELDATAClick);
}

void TrendChartWidget::alarmLimitChanged(QLineEdit* box, bool high)
{
    try {
        // An invalid_argument from the parse is turned into conversionFailed below.
        const float limit = float(wholenumber::parseOrZero(box->text()));
        if (high)
            emit highAlarmLimitChanged(limit);
        else
            emit lowAlarmLimitChanged(limit);
    } catch (const std::invalid_argument& e) {
        emit conversionFailed(QString::fromStdString(e.what()));
    }
}

void TrendChartWidget::BtNewClick()
{
    pager_.BtNewClick();
    // After the pager's reset the combo box goes back to the first entry, series 0 is shown, then
    // the series matching Fill, so with Fill cleared the line ends active.
    ComboBox1->setCurrentIndex(0);
    pager_.ShowSeries(0);
    pager_.ShowSeries(BtFill->isChecked() ? 0 : 1);
}

void TrendChartWidget::btFillClick()
{
    // The signal goes out before the pager switches series.
    emit fillChanged(BtFill->isChecked());
    pager_.ShowSeries(BtFill->isChecked() ? 0 : 1);
}

void TrendChartWidget::TbFdClick()
{
    // Enlarged bounds start 28 px down, so a top above 50 means the widget is in its normal place.
    if (geometry().top() > 50) {
        TbFd->hide();
        TbSx->show();
        // Saved before enlarging, for the restore branch.
        normalBounds_ = geometry();
        setGeometry(enlargedBounds(window()->frameGeometry().size()));
        // Raised so the enlarged chart covers its siblings.
        raise();
    } else {
        TbSx->hide();
        TbFd->show();
        setGeometry(normalBounds_);
    }
}

void TrendChartWidget::paintChart(QPainter& painter)
{
    // Draws any redraw still waiting on the timer, so the picture shows the current page.
    flushRedraw();
    view_->render(&painter, QRectF(QPointF(0, 0), QSizeF(view_->size())), view_->rect());
}

QImage TrendChartWidget::picture()
{
    // View-sized RGB image filled white before the chart is rendered onto it.
    QImage image(view_->size(), QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintChart(painter);
    return image;
}

// Returns an empty string on success, otherwise the reason.
QString TrendChartWidget::saveBitmap(const QString& path)
{
    const QImage image = picture();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    if (!image.save(&file, "BMP") || !file.flush())
        return file.error() != QFileDevice::NoError ? file.errorString()
                                                    : QStringLiteral("Cannot write %1").arg(path);
    return {};
}

void TrendChartWidget::showControls()
{
    const ChartPager::PageButtons b = pager_.pageButtons();
    // Each paging button's enabled state comes from the pager.
    BtFirst->setEnabled(b.first);
    BTPrevious->setEnabled(b.previous);
    BtNext->setEnabled(b.next);
    BTlast->setEnabled(b.last);
    showPageNumber(pager_.pageCaption());
    // Series 0 or 1 shows alone; any other index hides both.
    series2_->setVisible(pager_.activeSeries() == 0);
    series1_->setVisible(pager_.activeSeries() == 1);
    // The envelope takes the shown series' pen and brush, so a dense page looks like a sparse one.
    styleEnvelope();
    axisY_->setRange(pager_.valueMinimum(), pager_.valueMaximum());
}

void TrendChartWidget::showPageNumber(const QString& number)
{
    // Same text: the width and positions stay as they are.
    if (Bt10->text() == number)
        return;
    Bt10->setText(number);
    // The button is as narrow as its arrows, but a long log reaches page
    // numbers of several digits: the button widens to hold them and the
    // buttons to its right move along, into the free end of the row.
    const int width = std::max(
        pageButtonWidth, int(std::ceil(QFontMetricsF(Bt10->font()).horizontalAdvance(number))) + 6);
    const int grow = width - Bt10->width();
    // grow is negative when the number gets shorter, which moves the buttons back.
    if (grow == 0)
        return;
    Bt10->resize(width, Bt10->height());
    // TbSx moves too although hidden, so the two enlarge buttons stay in one place.
    for (QWidget* right : { static_cast<QWidget*>(BtNext), static_cast<QWidget*>(BTlast),
             static_cast<QWidget*>(TbFd), static_cast<QWidget*>(TbSx) })
        right->move(right->x() + grow, right->y());
}

void TrendChartWidget::scheduleRedraw()
{
    // A running timer is not restarted, so a steady stream of signals cannot keep pushing the
    // redraw back.
    if (!redrawTimer_.isActive())
        redrawTimer_.start();
}

void TrendChartWidget::flushRedraw()
{
    // Stopped first, so a direct call replaces a pending timed one.
    redrawTimer_.stop();
    // One column per pixel of plot width; before layout the plot area can be empty, so the widget
    // width less 60 is used, at least 100: a widget 130 px wide gives 100.
    int columns = int(chart_->plotArea().width());
    if (columns <= 0)
        columns = std::max(width() - 60, 100);
    const auto [first, last] = pager_.pageXRange();
    // Compared before setRange, to know whether appending is still allowed.
    const bool rangeChanged = axisX_->min() != first || axisX_->max() != last;
    axisX_->setRange(first, last);
    // A page denser than the plot, say 5000 points over 800 columns, is drawn as per-column
    // envelopes instead of single points.
    if (pager_.pagePointCount() > columns) {
        envelope_->setColumns(pager_.pageEnvelope(columns), columns);
        // The series are cleared only when switching to the envelope, so they do not draw under
        // it.
        if (!envelope_->isVisible()) {
            areaUpper_->clear();
            series1_->clear();
            envelope_->show();
        }
        return;
    }
    // Back to plain series; after envelope mode they are empty, so the replace below refills them.
    envelope_->hide();
    const QList<QPointF> points = pager_.pagePoints(columns);
    // When the page only grew by one point, the series take that point
    // alone. Qt Charts lays the whole line out again for every point
    // appended, so for more points one replace is the cheaper.
    const QList<QPointF> shown = series1_->points();
    // Appending needs the same X range, area and line holding the same count, and the shown points
    // as a prefix of the new ones.
    if (!rangeChanged && !shown.isEmpty() && points.size() == shown.size() + 1
        && areaUpper_->count() == shown.size() && std::equal(shown.begin(), shown.end(), points.begin())) {
        areaUpper_->append(points.last());
        series1_->append(points.last());
        return;
    }
    areaUpper_->replace(points);
    series1_->replace(points);
}

void TrendChartWidget::styleEnvelope()
{
    switch (pager_.activeSeries()) {
    case 0:
        // The envelope copies the area series' pen and brush so it looks like the filled chart.
        envelope_->setStyle(ChartEnvelopeItem::Style::Area, series2_->pen(), series2_->brush());
        break;
    case 1:
        envelope_->setStyle(ChartEnvelopeItem::Style::Line, series1_->pen());
        break;
    default:
        // Any other active series index gives an envelope drawn in no style.
        envelope_->setStyle(ChartEnvelopeItem::Style::None, QPen());
    }
}

void TrendChartWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The chart view fills the widget; a new size changes the plot width and so the column count.
    view_->setGeometry(rect());
    scheduleRedraw();
}
