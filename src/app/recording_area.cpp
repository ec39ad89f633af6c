/*
 * Builds the recording part of the window: the records table and its model, the log options row,
 * the grid and the Record menu. buildTable() must run before buildGridModel(), which wraps T20VDB.
 * buildLogOptions() must run before layOutLogRow(), which places RecordNew and the file buttons at
 * the right of the row. layOutLogRow() then fits the Repeat and sampling-interval controls to the
 * left of them.
 */
#include "app/recording_area.h"

#include "app/area_widgets.h"
#include "app/caption_gap_check_box.h"
#include "app/records_grid_model.h"
#include "app/records_grid_view.h"
#include "app/text_width.h"
#include "app/window_geometry.h"
#include "records/records_table.h"
#include "records/records_table_model.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

using namespace areawidgets;
namespace g = windowgeometry;

void RecordingArea::buildTable(QObject* owner)
{
    T20VDB = new RecordsTable(owner);
    T20VDB->setObjectName(QStringLiteral("T20VDB"));
}

void RecordingArea::buildLogOptions(QWidget* client)
{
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
}

void RecordingArea::layOutLogRow(const QList<QToolButton*>& fileButtons)
{
    const QList<QToolButton*> buttons = QList<QToolButton*> { RecordNew } + fileButtons;
    // Example: RecordNew plus three file buttons gives four buttons. The first starts at
    // FileButtonsRight - 4 * FileButtonStep + 1, so the row ends at FileButtonsRight with
    // RecordNew leftmost.
    int left = g::FileButtonsRight - int(buttons.size()) * g::FileButtonStep + 1;
    for (QToolButton* b : buttons) {
        b->setGeometry(left, g::LogRowTop - g::FileButtonsRaise, g::FileButtonSize, g::FileButtonSize);
        left += g::FileButtonStep;
    }
    // The options must end FileButtonsClearance to the left of RecordNew, which was just placed.
    layOutLogOptions(RecordNew->x() - g::FileButtonsClearance);
}

void RecordingArea::layOutLogOptions(int right)
{
    // "Sampling Interval [box] 'S": the interval box sits in the blanks of the
    // caption, drawn wide enough for five digits (a day in seconds). The
    // lettering shrinks from 11 pixels until the row ends before the file
    // buttons.
    const int top = g::LogRowTop, height = g::LogOptionsHeight, clearance = g::IntervalClearance;
    const int frame = RecordSITime->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, RecordSITime);
    // Tries 11, 10, 9 and 8 pixels and stops at the first that fits. If none fits, the 8-pixel
    // layout remains.
    for (int pixels = 11; pixels >= 8; --pixels) {
        QFont rowFont = RecordsGridModel::gridFont();
        rowFont.setPixelSize(pixels);
        for (QWidget* w : std::initializer_list<QWidget*> { RepeatSet, RecordSI, RecordSITime })
            w->setFont(rowFont);
        // The edit draws its text inside its frame with a margin of 2 on each side.
        const int box = widestAdvance({ QStringLiteral("88888") }, rowFont) + 2 * frame + 4 + 1;
        // The gap is the box plus the clearance on both sides, so the edit sits clearance pixels
        // inside it.
        RecordSI->setGapWidth(box + 2 * clearance);
        RepeatSet->setGeometry(g::LogOptionsLeft, top, RepeatSet->sizeHint().width(), height);
        // RecordSI is placed after RepeatSet's geometry has just been set, so this order must
        // stay.
        RecordSI->setGeometry(
            RepeatSet->geometry().right() + g::LogOptionsSpacing, top, RecordSI->sizeHint().width(), height);
        // The gap's x is relative to the checkbox, so RecordSI's own x is added to get the edit's
        // position in the client.
        RecordSITime->setGeometry(RecordSI->x() + RecordSI->gapRect().x() + clearance, top, box, height);
        if (RecordSI->geometry().right() <= right)
            break;
    }
    // The edit lies inside the checkbox's rectangle, and raising it keeps it drawn above the
    // checkbox and receiving clicks.
    RecordSITime->raise();
}

void RecordingArea::buildGrid(QWidget* client)
{
    DBGrid1 = place(new RecordsGridView(client), "DBGrid1", g::DBGrid1);
    // The grid is read-only and selects one whole row at a time.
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

void RecordingArea::buildGridModel(QObject* owner)
{
    // The model wraps T20VDB, which stays null unless buildTable() ran first.
    Data1 = new RecordsTableModel(T20VDB, owner);
}

void RecordingArea::buildMenu(QMenuBar* bar)
{
    Record1 = menu(bar, "Record1", QStringLiteral("Record"));
    New1 = item(Record1, "New1", QStringLiteral("New"));
    Save1 = item(Record1, "Save1", QStringLiteral("Save"));
    Record1->addSeparator();
    N10001 = checkableItem(Record1, "N10001", QStringLiteral("1000"), false);
    N50001 = checkableItem(Record1, "N50001", QStringLiteral("5000"), false);
    // 10000 is the only entry checked at start.
    N100001 = checkableItem(Record1, "N100001", QStringLiteral("10000"), true);
    N500001 = checkableItem(Record1, "N500001", QStringLiteral("50000"), false);
    N1000001 = checkableItem(Record1, "N1000001", QStringLiteral("100000"), false);
    limitess = checkableItem(Record1, "limitess", QStringLiteral("limitless"), false);
}
