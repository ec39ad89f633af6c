#include "app/tfcomm.h"

#include "app/area_widgets.h"
#include "app/caption_gap_check_box.h"
#include "app/exclusive_toggle_group.h"
#include "app/file_dialog_places.h"
#include "app/message_asker.h"
#include "app/records_grid_columns.h"
#include "app/records_grid_model.h"
#include "app/records_grid_view.h"
#include "app/shape_circle.h"
#include "app/text_width.h"
#include "app/widest_texts.h"
#include "app/window_geometry.h"
#include "app/window_publishing.h"
#include "app/window_settings.h"
#include "base/variant_settings.h"
#include "decode/unit_glyphs.h"
#include "decode/view/lcd_panel_widget.h"
#include "decode/view/unit_glyph_font.h"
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
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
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

using namespace areawidgets;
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
    T20VDB = new RecordsTable(this);
    T20VDB->setObjectName(QStringLiteral("T20VDB"));
    session_ = std::make_unique<MeterSession>(variant);
    recordSink_ = std::make_unique<RecordsTableSink>(*T20VDB, &session_->recordsJournal());
    session_->setRecordSink(recordSink_.get());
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
    buildLogArea(client);
    limits_.build(client, font().family(), palette().color(QPalette::ToolTipBase));
    connection_.buildLinkIcons(limits_.Panel4);
    buildRecording(client);
    buildMenus();
    buildSimulatedMeter();

    Data1 = new RecordsTableModel(T20VDB, this);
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

    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    FormResize();

    FormCreate();
    // Before the restore question, so restored rows meet the remembered limits.
    buildSettings();
    settings_->restore();
    startJournal();
    session_->startTimers();
}

TFCOMM::~TFCOMM()
{
    // Written while the controls it reads still exist.
    delete std::exchange(settings_, nullptr);
    // Its cursor goes to the journal, which goes with the session.
    delete std::exchange(publishing_, nullptr);
}

void TFCOMM::buildLogArea(QWidget* client)
{
    const int top = g::LogRowTop;
    RepeatSet = new QCheckBox(QStringLiteral("Repeat"), client);
    RepeatSet->setObjectName(QStringLiteral("RepeatSet"));
    RepeatSet->setChecked(true);
    RepeatSet->setProperty("hint", QStringLiteral("Repeage Record"));
    RecordSI = new CaptionGapCheckBox(QStringLiteral("Sampling Interval           'S"), client);
    RecordSI->setObjectName(QStringLiteral("RecordSI"));
    RecordSI->setChecked(true);
    RecordSITime = new QLineEdit(QStringLiteral("1"), client);
    RecordSITime->setObjectName(QStringLiteral("RecordSITime"));
    for (QCheckBox* c : std::initializer_list<QCheckBox*> { RepeatSet, RecordSI })
        whiteOnBlack(c);

    RecordNew = speedButton(client, "RecordNew", QStyle::SP_TrashIcon, QStringLiteral("Close Data"));
    OpenDataFiles = speedButton(
        client, "OpenDataFiles", QStyle::SP_DialogOpenButton, QStringLiteral("Open old data files"));
    saveas = speedButton(client, "saveas", QStyle::SP_DialogSaveButton, QStringLiteral("Save data files"));
    BtPrint = speedButton(client, "BtPrint", QStyle::SP_FileDialogDetailedView, QString());
    BtPrint->setProperty("hint", QStringLiteral("Print"));
    // The file buttons end the row.
    int left = g::FileButtonsRight - 4 * g::FileButtonStep + 1;
    for (QToolButton* b : { RecordNew, OpenDataFiles, saveas, BtPrint }) {
        b->setGeometry(left, top - g::FileButtonsRaise, g::FileButtonSize, g::FileButtonSize);
        left += g::FileButtonStep;
    }
    layOutLogOptions(top, RecordNew->x() - g::FileButtonsClearance);

    DBGrid1 = place(new RecordsGridView(client), "DBGrid1", g::DBGrid1);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->verticalHeader()->setDefaultSectionSize(g::GridRowHeight);
    DBGrid1->setFont(RecordsGridModel::gridFont());
    DBGrid1->setWordWrap(false);
    // Silver throughout, the parts beside the last column and below the last row too.
    QPalette pal = DBGrid1->palette();
    pal.setColor(QPalette::Base, Silver);
    pal.setColor(QPalette::Window, Silver);
    DBGrid1->setPalette(pal);
}

void TFCOMM::layOutLogOptions(int top, int right)
{
    // "Sampling Interval [box] 'S": the interval box sits in the blanks of the
    // caption, drawn wide enough for five digits (a day in seconds). The
    // lettering shrinks from 11 pixels until the row ends before the file
    // buttons.
    const int height = g::LogOptionsHeight, clearance = g::IntervalClearance;
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, RecordSITime);
    for (int pixels = 11; pixels >= 8; --pixels) {
        QFont rowFont = RecordsGridModel::gridFont();
        rowFont.setPixelSize(pixels);
        for (QWidget* w : std::initializer_list<QWidget*> { RepeatSet, RecordSI, RecordSITime })
            w->setFont(rowFont);
        // The edit draws its text inside its frame with a margin of 2 on each side.
        const int box = widestAdvance({ QStringLiteral("88888") }, rowFont) + 2 * frame + 4 + 1;
        RecordSI->setGapWidth(box + 2 * clearance);
        RepeatSet->setGeometry(g::LogOptionsLeft, top, RepeatSet->sizeHint().width(), height);
        RecordSI->setGeometry(
            RepeatSet->geometry().right() + g::LogOptionsSpacing, top, RecordSI->sizeHint().width(), height);
        RecordSITime->setGeometry(RecordSI->x() + RecordSI->gapRect().x() + clearance, top, box, height);
        if (RecordSI->geometry().right() <= right)
            break;
    }
    RecordSITime->raise();
}

void TFCOMM::buildHiddenControls(QWidget* client)
{
    connection_.buildHiddenPanels(client);

    display_.buildGauge(client);
    usb_.buildReadButton(client);
}

void TFCOMM::buildMenus()
{
    QMenuBar* bar = menuBar();
    auto action = [this](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    auto checkable = [&](QMenu* menu, const char* name, const QString& text, bool checked) {
        QAction* a = action(menu, name, text);
        a->setCheckable(true);
        a->setChecked(checked);
        return a;
    };

    connection_.buildMenus(bar);

    bar->addAction(QString())->setObjectName(QStringLiteral("Empty1"));

    Graphic1 = bar->addMenu(QStringLiteral("Graphic"));
    Graphic1->setObjectName(QStringLiteral("Graphic1"));
    First1 = action(Graphic1, "First1", QStringLiteral("First"));
    Previous1 = action(Graphic1, "Previous1", QStringLiteral("Previous"));
    Next1 = action(Graphic1, "Next1", QStringLiteral("Next"));
    Last1 = action(Graphic1, "Last1", QStringLiteral("Last"));
    Graphic1->addSeparator();
    New2 = action(Graphic1, "New2", QStringLiteral("New"));
    Save2 = action(Graphic1, "Save2", QStringLiteral("Save"));
    Graphic1->addSeparator();
    Fill1 = checkable(Graphic1, "Fill1", QStringLiteral("Fill"), true);
    Graphic1->addSeparator();
    TrendWindow1 = action(Graphic1, "TrendWindow1", QStringLiteral("Trend window…"));

    Record1 = bar->addMenu(QStringLiteral("Record"));
    Record1->setObjectName(QStringLiteral("Record1"));
    New1 = action(Record1, "New1", QStringLiteral("New"));
    Save1 = action(Record1, "Save1", QStringLiteral("Save"));
    Record1->addSeparator();
    N10001 = checkable(Record1, "N10001", QStringLiteral("1000"), false);
    N50001 = checkable(Record1, "N50001", QStringLiteral("5000"), false);
    N100001 = checkable(Record1, "N100001", QStringLiteral("10000"), true);
    N500001 = checkable(Record1, "N500001", QStringLiteral("50000"), false);
    N1000001 = checkable(Record1, "N1000001", QStringLiteral("100000"), false);
    limitess = checkable(Record1, "limitess", QStringLiteral("limitless"), false);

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
    asker_->ask(this, icon, text, QMessageBox::Ok);
}

void TFCOMM::showReadingError(const QString& text)
{
    readingNotice_->show(text);
}

void TFCOMM::setUpRecordsGrid()
{
    auto* shown = new RecordsGridModel(Data1, this);
    shown->setFollowsNewRows(true);
    DBGrid1->setRecordsModel(shown);
    gridColumns_ = new RecordsGridColumns(DBGrid1, T20VDB, this);
    // The newest row is shown and selected only while the user stays at the grid's end.
    auto follow = [this, shown] {
        if (shown->showsTableEnd())
            DBGrid1->showTableRow(Data1->rowCount() - 1);
    };
    connect(T20VDB, &RecordsTable::rowsAppended, this, follow);
    connect(T20VDB, &RecordsTable::tableReset, gridColumns_, &RecordsGridColumns::reset);
    connect(shown, &RecordsGridModel::windowChanged, gridColumns_, &RecordsGridColumns::scheduleFit);
}

void TFCOMM::FormResize()
{
    const int w = width() + BorderWidth;
    connection_.BtExit->move(w - g::BtExitFromRight, connection_.BtExit->y());
    connection_.BTCon->move(w - g::ConnectPanelsFromRight, connection_.BTCon->y());
    connection_.BtDiscon->move(w - g::ConnectPanelsFromRight, connection_.BtDiscon->y());
    Chtshow->resize(w - g::ChartWidthLess, Chtshow->height());
    display_.KD->resize(w - g::KDWidthLess, display_.KD->height());
    display_.KD2->resize(w - g::KD2WidthLess, display_.KD->height() - g::KD2HeightLess);
    Chtshow->move(Chtshow->x(), display_.KD->height() + g::ChartBelowKD);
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
    if (Chtshow)
        FormResize();
}

void TFCOMM::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    // Where it was left, when that is still on a screen; else centred.
    if (startPosition_) {
        for (const QScreen* s : QGuiApplication::screens()) {
            if (s->availableGeometry().contains(*startPosition_)) {
                move(*startPosition_);
                return;
            }
        }
    }
    centre();
}
