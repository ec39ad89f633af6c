/*
 * Builds the main window and places its controls. The constructor creates the records table and
 * the meter session, then each area's controls on a fixed-size black client widget, then the
 * menus, the grid model and the signal wiring. After that come start-up, the settings restore, the
 * journal and the timers. The window keeps plain pointers to the session's serial driver and
 * timers. FormResize places controls from the outer width, and KDResize then places the gauge
 * images from the LCD's width. showEvent positions the window on its first showing only.
 */
#include "app/tfcomm.h"

#include "app/area_widgets.h"
#include "app/exclusive_toggle_group.h"
#include "app/file_dialog_places.h"
#include "app/message_asker.h"
#include "app/records_grid_columns.h"
#include "app/records_grid_model.h"
#include "app/records_grid_pace.h"
#include "app/records_grid_view.h"
#include "app/window_geometry.h"
#include "app/window_publishing.h"
#include "app/window_settings.h"
#include "base/variant_settings.h"
#include "link/com_port_driver.h"
#include "link/hid/hid_platform.h"
#include "link/hid/usb_cable_link.h"
#include "records/chart_pager.h"
#include "records/journal.h"
#include "records/reading_log.h"
#include "records/records_journal.h"
#include "records/records_table.h"
#include "records/records_table_model.h"
#include "records/records_table_sink.h"
#include "records/view/trend_chart_widget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace {

/** The window's font: 8 point bold, the system's sans-serif where "MS Sans Serif" is missing. */
QFont windowFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    f.setBold(true);
    return f;
}

} // namespace

using areawidgets::setBackground;
namespace g = windowgeometry;

TFCOMM::TFCOMM(const BuildVariant& variant, std::unique_ptr<MessageAsker> asker,
    std::unique_ptr<HidPlatform> hidPlatform, QWidget* parent)
    : QMainWindow(parent)
    , asker_(asker ? std::move(asker) : std::make_unique<DialogMessageAsker>())
    , dialogPlaces_(std::make_unique<FileDialogPlaces>())
    , fileDialogs_(std::make_unique<QtRecordFileDialogs>(dialogPlaces_.get()))
    , terminate_([] { QCoreApplication::quit(); })
{
    setObjectName(QStringLiteral("FCOMM"));
    setWindowTitle(QStringLiteral("Z5082"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    setFont(windowFont());
    readingNotice_ = new WindowNotice(this, QMessageBox::Critical, this);
    recordNotice_ = new WindowNotice(this, QMessageBox::Information, this);

    // The reading path comes first: the panel and the chart show its models.
    recording_.buildTable(this);
    session_ = std::make_unique<MeterSession>(variant);
    // The sink needs the table that buildTable has just made; the session then writes its rows
    // into the sink.
    recordSink_ = std::make_unique<RecordsTableSink>(*recording_.T20VDB, &session_->recordsJournal());
    session_->setRecordSink(recordSink_.get());
    // These pointers borrow the session's objects and stay valid only while session_ exists.
    COMM2 = &session_->serialDriver();
    ConTimer = &session_->connectionTimer();
    Trecord = &session_->sampleTimer();

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(ClientWidth, ClientHeight);
    setBackground(client, Qt::black);
    setCentralWidget(client);

    buildHiddenControls(client); // first, so the visible areas lie above them
    connection_.buildTopBar(client, font().family());
    display_.build(client, &session_->pipeline().panel(), font().family());
    recording_.buildLogOptions(client);
    files_.build(client);
    // The log row is aligned with the file buttons, so files_ must already be built.
    recording_.layOutLogRow(files_.buttons());
    recording_.buildGrid(client);
    limits_.build(client, font().family(), palette().color(QPalette::ToolTipBase));
    // The link icons sit on the limits panel, so limits_ must be built first.
    connection_.buildLinkIcons(limits_.Panel4);
    chart_.build(client, session_->pipeline().chart());
    buildMenus();
    buildSimulatedMeter();

    // The grid model comes after buildGrid, and setUpRecordsGrid then uses it.
    recording_.buildGridModel(this);
    setUpRecordsGrid();

    connectConnectionControl();
    connectDecoding();
    connectRecordFiles();
    buildUsbLink(client, std::move(hidPlatform));
    buildJournal();
    connectRecording();
    buildTrendControls();
    connect(connection_.BitBtn1, &QPushButton::clicked, this, &TFCOMM::BitBtn1Click);
    connect(connection_.BtExit, &QPushButton::clicked, this, &TFCOMM::BtExit1Click);
    connect(connection_.Exit1, &QAction::triggered, this, &TFCOMM::BtExit1Click);
    addDesktopConventions();

    // The window's height adds the menu bar, so the client area keeps its full ClientHeight.
    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    // FormResize is called directly because resizeEvent skips layout until the chart exists.
    FormResize();

    FormCreate();
    // Before the restore question, so restored rows meet the remembered limits.
    buildSettings();
    settings_->restore();
    startJournal();
    // The timers start last, so no tick reaches a half-built window.
    session_->startTimers();
}

TFCOMM::~TFCOMM()
{
    // Written while the controls it reads still exist.
    delete std::exchange(settings_, nullptr);
    // Its cursor goes to the journal, which goes with the session.
    delete std::exchange(publishing_, nullptr);
}

void TFCOMM::buildHiddenControls(QWidget* client)
{
    connection_.buildHiddenPanels(client);

    display_.buildGauge(client);
    usb_.buildReadButton(client);
}

void TFCOMM::buildMenus()
{
    // In the menu bar's order, with the two empty entries between.
    QMenuBar* bar = menuBar();
    connection_.buildMenus(bar);

    // These are blank, named placeholder entries in the menu bar.
    bar->addAction(QString())->setObjectName(QStringLiteral("Empty1"));

    chart_.buildMenu(bar);
    recording_.buildMenu(bar);

    bar->addAction(QString())->setObjectName(QStringLiteral("Empty2"));

    connection_.buildExitItem(bar);
}

void TFCOMM::setMessageAsker(std::unique_ptr<MessageAsker> asker)
{
    asker_ = std::move(asker);
}

void TFCOMM::setTerminateHandler(std::function<void()> terminate)
{
    terminate_ = std::move(terminate);
}

void TFCOMM::showMessage(QMessageBox::Icon icon, const QString& text)
{
    // This call blocks until the user answers, unlike the WindowNotice boxes.
    asker_->ask(this, icon, text, QMessageBox::Ok);
}

void TFCOMM::showReadingError(const QString& text)
{
    readingNotice_->show(text);
}

void TFCOMM::setUpRecordsGrid()
{
    auto* shown = new RecordsGridModel(recording_.Data1, this);
    // The grid model follows newly appended rows.
    shown->setFollowsNewRows(true);
    recording_.DBGrid1->setRecordsModel(shown);
    gridColumns_ = new RecordsGridColumns(recording_.DBGrid1, recording_.T20VDB, this);
    // The newest row is shown and selected only while the user stays at the grid's end.
    gridPace_ = new RecordsGridPace(*recording_.T20VDB, *recording_.DBGrid1, this);
    // The columns are rebuilt when the table resets and refitted when the visible rows change.
    connect(recording_.T20VDB, &RecordsTable::tableReset, gridColumns_, &RecordsGridColumns::reset);
    connect(shown, &RecordsGridModel::windowChanged, gridColumns_, &RecordsGridColumns::scheduleFit);
}

void TFCOMM::FormResize()
{
    // Every offset is taken from this outer width, so each control keeps a fixed distance from the
    // right edge.
    const int w = width() + BorderWidth;
    connection_.BtExit->move(w - g::BtExitFromRight, connection_.BtExit->y());
    connection_.BTCon->move(w - g::ConnectPanelsFromRight, connection_.BTCon->y());
    connection_.BtDiscon->move(w - g::ConnectPanelsFromRight, connection_.BtDiscon->y());
    chart_.Chtshow->resize(w - g::ChartWidthLess, chart_.Chtshow->height());
    display_.KD->resize(w - g::KDWidthLess, display_.KD->height());
    // KD2's height comes from KD's height, not from its own.
    display_.KD2->resize(w - g::KD2WidthLess, display_.KD->height() - g::KD2HeightLess);
    chart_.Chtshow->move(chart_.Chtshow->x(), display_.KD->height() + g::ChartBelowKD);
    // This runs after KD's width is set, because the gauge images are placed from that new width.
    KDResize();
}

void TFCOMM::KDResize()
{
    display_.KdFd->move(display_.KD->width() - g::GaugeImagesFromRight, display_.KdFd->y());
    display_.KdSx->move(display_.KD->width() - g::GaugeImagesFromRight, display_.KdSx->y());
}

void TFCOMM::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Resizes can arrive during construction; this guard skips layout until the chart widget
    // exists.
    if (chart_.Chtshow)
        FormResize();
}

void TFCOMM::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (centred_)
        return;
    // This is set even when a remembered position is used, so later shows never move the window.
    centred_ = true;
    // Where it was left, when that is still on a screen; else centred.
    if (startPosition_) {
        for (const QScreen* s : QGuiApplication::screens()) {
            // A position is kept only if some screen's available area contains its top-left point;
            // otherwise the window is centred.
            if (s->availableGeometry().contains(*startPosition_)) {
                move(*startPosition_);
                return;
            }
        }
    }
    centre();
}
