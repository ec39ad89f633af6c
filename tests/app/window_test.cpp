/*
 * Drives the main window through its fixture to check the fixed layout, the start values of its
 * controls, the order and states of its menus, and how it handles readings. Rows are added
 * straight to the recording table and never marked saved, so they count as unsaved. Each way of
 * leaving the window or emptying the log is then checked for whether it asks, through the
 * fixture's queued answers, and whether it ends or keeps the table. Notices are checked to show
 * without waiting and not to pile up when the same error repeats. Readings are fed in as meter
 * frames to check the decimal mark, the grid's columns and the over-limit alarm.
 */
#include "records/reading_log.h"
#include "records/records_table.h"
#include "records/view/trend_chart_widget.h"
#include "support/records_fixture.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using testsupport::WindowFixture;
using Window = WindowFixture;

// Pairs an objectName with the geometry its widget must have inside the central widget.
struct Area {
    const char* name;
    QRect rect;
};

// Visible areas in client coordinates.
const Area kAreas[] = {
    { "BtCOM1", { 5, 3, 61, 24 } },
    { "COMCon", { 68, 4, 94, 25 } },
    { "USBCon", { 170, 4, 94, 25 } },
    { "checksystem", { 280, 5, 281, 25 } },
    { "BitBtn1", { 576, 3, 81, 25 } },
    { "Panel1", { 3, 31, 285, 154 } },
    { "Panel3", { 3, 184, 285, 41 } },
    { "DBGrid1", { 3, 254, 284, 211 } },
    { "Panel4", { 288, 34, 382, 137 } },
    { "Chtshow", { 288, 173, 382, 292 } },
};

// Each area is found by objectName, so renaming a widget fails this test just as moving it would.
TEST_F(Window, AreasSitAtTheirPlaces)
{
    provideTemplate();
    auto window = makeWindow();
    TFCOMM& w = *window;
    EXPECT_EQ(w.centralWidget()->size(), QSize(675, 471));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "fixed size";
    for (const Area& a : kAreas) {
        auto* widget = w.centralWidget()->findChild<QWidget*>(QLatin1String(a.name));
        ASSERT_NE(widget, nullptr) << a.name;
        EXPECT_EQ(widget->geometry(), a.rect) << a.name;
    }
    // The log-option row lies at top 234 between 3 and 288.
    for (QWidget* c : std::initializer_list<QWidget*> { w.recording().RepeatSet, w.recording().RecordSI,
             w.recording().RecordSITime, w.recording().RecordNew, w.files().OpenDataFiles, w.files().saveas,
             w.files().BtPrint }) {
        // The log-option controls must stay within the left column and may sit up to 2 pixels off
        // the row's top.
        EXPECT_GE(c->x(), 3) << c->objectName().toStdString();
        EXPECT_LE(c->geometry().right(), 288) << c->objectName().toStdString();
        EXPECT_NEAR(c->y(), 234, 2) << c->objectName().toStdString();
    }
}

// Sizes are derived from the outer width, which is the window width plus TFCOMM::BorderWidth. For
// example, with an outer width of 700 the chart is 400 wide and the exit button sits at x 620.
TEST_F(Window, LayoutRuleSizesChartFromOuterWidth)
{
    provideTemplate();
    auto window = makeWindow();
    TFCOMM& w = *window;
    const int outer = w.width() + TFCOMM::BorderWidth;
    EXPECT_EQ(w.chart().Chtshow->width(), outer - 300);
    EXPECT_EQ(w.chart().Chtshow->y(), 173);
    EXPECT_EQ(w.display().KD->width(), outer - 303);
    EXPECT_EQ(w.connection().BtExit->x(), outer - 80);
    EXPECT_EQ(w.connection().BTCon->x(), outer - 190);
    // KdSx is placed from KD's width, not from the window's width, so it moves together with KD.
    EXPECT_EQ(w.display().KdSx->x(), w.display().KD->width() - 30);
}

TEST_F(Window, StartStateOfControls)
{
    provideTemplate();
    auto window = makeWindow();
    TFCOMM& w = *window;
    EXPECT_EQ(w.display().MaxText->text(), "-4001");
    EXPECT_EQ(w.display().MinText->text(), "4001");
    EXPECT_EQ(w.limits().T1HI->text(), "4000");
    EXPECT_EQ(w.limits().T1LO->text(), "-4000");
    EXPECT_EQ(w.limits().T1VALUE->text(), "0");
    EXPECT_EQ(w.limits().T1HI->toolTip(), "Can't for empty");
    EXPECT_EQ(w.recording().RecordSITime->text(), "1");
    EXPECT_TRUE(w.recording().RecordSI->isChecked());
    EXPECT_TRUE(w.recording().RepeatSet->isChecked());
    EXPECT_FALSE(w.connection().checksystem->isChecked());
    EXPECT_TRUE(w.connection().CONok->isHidden());
    EXPECT_FALSE(w.connection().CONokN->isHidden());
    EXPECT_TRUE(w.display().oltext->isHidden());
    EXPECT_TRUE(w.recording().DBGrid1->editTriggers() == QAbstractItemView::NoEditTriggers);
    // Both timers must already be running after construction, with no explicit start call.
    EXPECT_EQ(w.ConTimer->interval(), 100);
    EXPECT_TRUE(w.ConTimer->isActive());
    EXPECT_EQ(w.Trecord->interval(), 1000);
    EXPECT_TRUE(w.Trecord->isActive());
}

TEST_F(Window, MenuBarOrderChecksAndDisabledItems)
{
    provideTemplate();
    auto window = makeWindow();
    TFCOMM& w = *window;
    // The captions as designed: without the mnemonics' "&" and the "…" of
    // items that open a dialog. Additions come after the designed items: the
    // Help menu, the simulated meter, Publishing and Reset Settings, the trend window.
    const auto caption = [](const QAction* a) {
        QString text = a->text().remove(QLatin1Char('&'));
        if (text.endsWith(QChar(0x2026)))
            text.chop(1);
        return text;
    };
    QStringList titles;
    for (QAction* a : w.menuBar()->actions())
        titles << caption(a);
    // Only the first seven entries are compared, so menus added after the designed ones do not
    // break this check.
    EXPECT_EQ(titles.mid(0, 7), (QStringList { "ComSetup", "Connect", "", "Graphic", "Record", "", "Exit" }));

    // Encodes each item as its caption, followed by "*" if it is ticked and "!" if it is disabled;
    // separators become "-". So "STOP!" means that STOP starts out disabled.
    auto items = [&caption](QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions())
            out << (a->isSeparator()
                    ? QStringLiteral("-")
                    : caption(a) + (a->isChecked() ? "*" : "") + (a->isEnabled() ? "" : "!"));
        return out;
    };
    EXPECT_EQ(items(w.connection().ComSetup1),
        (QStringList {
            "COM1*", "COM2", "COM3", "COM4", "Simulated meter", "-", "Publishing", "Reset Settings" }));
    EXPECT_EQ(items(w.connection().Connect1), (QStringList { "START", "STOP!" }));
    EXPECT_EQ(items(w.chart().Graphic1),
        (QStringList {
            "First", "Previous", "Next", "Last", "-", "New", "Save", "-", "Fill*", "-", "Trend window" }));
    EXPECT_EQ(items(w.recording().Record1),
        (QStringList { "New", "Save", "-", "1000", "5000", "10000*", "50000", "100000", "limitless" }));
}

// Each row goes through append, setField and post, with numbers 1 to rows. None is marked saved.
void appendRows(RecordsTable& table, int rows)
{
    for (int i = 0; i < rows; ++i) {
        table.append();
        table.setField(QStringLiteral("no"), qint64(i + 1));
        table.setField(QStringLiteral("value"), QStringLiteral("1,234"));
        table.post();
    }
}

// Each case gives a name for the trace, the number of unsaved rows, the queued answer, and whether
// a question and an exit are expected.
struct ExitCase {
    const char* name;
    int unsavedRows;
    QMessageBox::StandardButton answer;
    bool asks;
    bool ends;
};

// The exit button asks even when there are no rows at all, so every case here expects a question.
const ExitCase kExitWithQuestion[] = {
    { "NoRowsYes", 0, QMessageBox::Yes, true, true },
    { "NoRowsNo", 0, QMessageBox::No, true, false },
    { "UnsavedRowsYes", 3, QMessageBox::Yes, true, true },
    { "UnsavedRowsNo", 3, QMessageBox::No, true, false },
};

TEST_F(Window, ExitButtonAsksAndCountsUnsavedRows)
{
    provideTemplate();
    for (const ExitCase& c : kExitWithQuestion) {
        SCOPED_TRACE(c.name);
        auto w = makeWindow();
        appendRows(*w->recording().T20VDB, c.unsavedRows);
        answer(c.answer);
        w->connection().BitBtn1->click();
        ASSERT_EQ(asked().size(), 1u);
        const auto& box = asked().front();
        EXPECT_EQ(box.icon, QMessageBox::Information);
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
        // The question is the first line. When rows are unsaved, a second line begins with their
        // count.
        const QStringList lines = box.text.split('\n');
        EXPECT_EQ(lines.front(), TFCOMM::exitQuestionText());
        if (c.unsavedRows > 0) {
            ASSERT_EQ(lines.size(), 2);
            EXPECT_TRUE(lines[1].startsWith(QString::number(c.unsavedRows) + " records"))
                << lines[1].toStdString();
        } else {
            EXPECT_EQ(lines.size(), 1);
        }
        EXPECT_EQ(terminated(), c.ends ? 1 : 0);
        // A No answer must leave the recording table open. A Yes closes it as part of ending.
        EXPECT_EQ(w->recording().T20VDB->isOpen(), !c.ends) << "the table stays open on No";
    }
}

// The designed full-width question mark only where the box's font, or a
// fallback of it, can draw it: never a missing-glyph box.
TEST(ExitQuestion, EveryCharacterIsDrawnInTheFontOfTheBox)
{
    // The message box's own font is checked first, then every installed family. The text must be
    // drawable in each of them.
    QList<QFont> fonts { QApplication::font("QMessageBox") };
    for (const QString& family : QFontDatabase::families())
        fonts << QFont(family);
    for (const QFont& font : fonts) {
        SCOPED_TRACE(font.family().toStdString());
        const QString text = TFCOMM::exitQuestionText(font);
        const QFontMetrics metrics(font);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Are you ensure to exit the program")));
        for (const char32_t c : text.toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(c)) << "no glyph for U+" << std::hex << quint32(c);
        // The full-width question mark is added exactly when the font has a glyph for it.
        EXPECT_EQ(text.endsWith(QChar(0xFF1F)), metrics.inFontUcs4(0xFF1F));
    }
    // The overload without an argument must give the same text as the message box font does.
    EXPECT_EQ(TFCOMM::exitQuestionText(), TFCOMM::exitQuestionText(QApplication::font("QMessageBox")));
}

// Menu "Exit" (and the hidden exit panel) end at once only when nothing would be lost.
TEST_F(Window, MenuExitAsksOnlyWhenRowsAreUnsaved)
{
    provideTemplate();
    const ExitCase cases[] = {
        { "NoRows", 0, QMessageBox::No, false, true },
        { "UnsavedYes", 2, QMessageBox::Yes, true, true },
        { "UnsavedNo", 2, QMessageBox::No, true, false },
    };
    for (const ExitCase& c : cases) {
        for (const bool menu : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (menu ? " menu" : " panel"));
            auto w = makeWindow();
            appendRows(*w->recording().T20VDB, c.unsavedRows);
            answer(c.answer);
            // The menu item and the exit panel are checked against the same cases and must behave
            // the same way.
            if (menu)
                w->connection().Exit1->trigger();
            else
                w->connection().BtExit->click();
            ASSERT_EQ(asked().size(), c.asks ? 1u : 0u);
            if (c.asks) {
                EXPECT_EQ(asked().front().buttons, QMessageBox::Yes | QMessageBox::No);
                // Both cases that ask use 2 unsaved rows, so one expected ending covers them.
                EXPECT_TRUE(asked().front().text.endsWith("2 records have not been saved and will be lost."));
            }
            EXPECT_EQ(terminated(), c.ends ? 1 : 0);
            EXPECT_EQ(w->recording().T20VDB->isOpen(), !c.ends);
            EXPECT_EQ(w->recording().T20VDB->rowCount(), c.ends ? 0 : c.unsavedRows);
            // The fixture is not reset between rounds. Asked boxes and unused answers are cleared
            // by hand, so that one round cannot feed the next.
            asker().asked->clear();
            asker().answers->clear();
        }
    }
}

// Record "New" and its button empty the table; unsaved rows are only deleted after a Yes.
TEST_F(Window, RecordNewAsksBeforeDeletingUnsavedRows)
{
    provideTemplate();
    struct Case {
        const char* name;
        int rows;
        bool saved;
        QMessageBox::StandardButton answer;
        bool asks;
        bool empties;
    };
    const Case cases[] = {
        { "Empty", 0, false, QMessageBox::No, false, true },
        { "AllSaved", 3, true, QMessageBox::No, false, true },
        { "UnsavedYes", 3, false, QMessageBox::Yes, true, true },
        { "UnsavedNo", 3, false, QMessageBox::No, true, false },
    };
    for (const Case& c : cases) {
        for (const bool menu : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (menu ? " menu" : " button"));
            auto w = makeWindow();
            appendRows(*w->recording().T20VDB, c.rows);
            // Marking the rows saved means that emptying them loses nothing, so no question is
            // expected.
            if (c.saved)
                w->recording().T20VDB->markSaved();
            answer(c.answer);
            if (menu)
                w->recording().New1->trigger();
            else
                w->recording().RecordNew->click();
            QStringList texts;
            for (const auto& box : asked())
                texts << box.text;
            QStringList expected;
            if (c.asks)
                expected << TFCOMM::recordNewQuestion(c.rows);
            EXPECT_EQ(texts, expected);
            // Told after the rows went, in a box that does not wait.
            EXPECT_EQ(w->recordNotice().isShowing(), c.empties);
            if (c.empties) {
                EXPECT_EQ(w->recordNotice().text(), ReadingLog::recordDeletedMessage());
            }
            if (c.asks) {
                EXPECT_EQ(asked().front().buttons, QMessageBox::Yes | QMessageBox::No);
            }
            EXPECT_EQ(w->recording().T20VDB->rowCount(), c.empties ? 0 : c.rows);
            // Unlike exiting, emptying the log keeps the table open in every case.
            EXPECT_TRUE(w->recording().T20VDB->isOpen());
            asker().asked->clear();
            asker().answers->clear();
        }
    }
    // Pins the exact question text for three rows.
    EXPECT_EQ(TFCOMM::recordNewQuestion(3), "3 records have not been saved.\nDelete the records anyway?");
}

TEST_F(Window, CloseBoxAsksOnlyWhenRowsAreUnsaved)
{
    provideTemplate();
    const ExitCase cases[] = {
        { "NoRows", 0, QMessageBox::No, false, true },
        { "UnsavedYes", 1, QMessageBox::Yes, true, true },
        { "UnsavedNo", 1, QMessageBox::No, true, false },
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeWindow();
        // The window is shown first, so that close goes through a real close of a visible window.
        w->show();
        appendRows(*w->recording().T20VDB, c.unsavedRows);
        answer(c.answer);
        // The value returned by close reports whether the close went through. A No answer must
        // refuse it.
        const bool closed = w->close();
        EXPECT_EQ(asked().size(), c.asks ? 1u : 0u);
        if (c.asks) {
            // A single row uses the singular form "1 record has".
            EXPECT_TRUE(asked().front().text.endsWith("1 record has not been saved and will be lost."));
        }
        EXPECT_EQ(closed, c.ends);
        EXPECT_EQ(terminated(), c.ends ? 1 : 0);
    }
}

TEST_F(Window, ReadingErrorsShowOneNoticeWithoutWaiting)
{
    provideTemplate();
    auto w = makeWindow();
    WindowNotice& notice = w->readingNotice();
    // Frames keep failing: one box, no wait, nothing asked through the modal asker.
    for (int i = 0; i < 50; ++i)
        w->showReadingError(QStringLiteral("Field 'Nval' not found"));
    EXPECT_TRUE(notice.isShowing());
    EXPECT_EQ(notice.timesShown(), 1);
    EXPECT_TRUE(asked().empty());

    w->showReadingError(QStringLiteral("again"));
    // A different text counts as a new showing and replaces the box's text.
    EXPECT_EQ(notice.timesShown(), 2) << "a new text replaces the old one";
    EXPECT_EQ(notice.box()->text(), QStringLiteral("again"));

    notice.box()->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(notice.isShowing());
    w->showReadingError(QStringLiteral("again"));
    // Once the user has dismissed the box, even the same error shows again and counts again.
    EXPECT_TRUE(notice.isShowing()) << "after a dismissal the same error shows again";
    EXPECT_EQ(notice.timesShown(), 3);

    // A detail line (a running count) follows quietly under the same text.
    notice.show(QStringLiteral("again"), QStringLiteral("2 readings could not be recorded."));
    notice.show(QStringLiteral("again"), QStringLiteral("3 readings could not be recorded."));
    EXPECT_EQ(notice.timesShown(), 3);
    EXPECT_EQ(notice.box()->informativeText(), QStringLiteral("3 readings could not be recorded."));
    notice.show(QStringLiteral("other"));
    EXPECT_EQ(notice.box()->informativeText(), QString()) << "a new trouble starts without the old detail";
}

TEST_F(Window, DecimalMarkFollowsChecksystem)
{
    provideTemplate();
    const struct {
        bool checked;
        const char* value;
    } cases[] = { { false, "1,234" }, { true, "1.234" } };
    for (const auto& c : cases) {
        auto w = makeWindow();
        // The box is set before the frame arrives, so the frame is formatted with the chosen mark.
        // The judge passes against the start limits either way.
        w->connection().checksystem->setChecked(c.checked);
        w->framer().H40VRData(testsupport::modeFrameBytes("11234B00A"));
        EXPECT_EQ(w->reading().ValueText, QLatin1String(c.value));
        EXPECT_EQ(w->limits().T1VALUE->text(), QLatin1String(c.value));
        EXPECT_EQ(w->limits().judge->text(), "Pass");
    }
}

} // namespace

namespace {

// The grid shows six columns with the unit as symbols; the table keeps codes.
TEST_F(Window, GridShowsSixColumnsWithUnitSymbolsAndAlignments)
{
    provideTemplate();
    auto window = makeWindow();
    TFCOMM& w = *window;
    ASSERT_TRUE(w.recording().T20VDB->isOpen());
    testsupport::SampleRow row;
    row.no = 1;
    row.time = QTime(9, 30, 5);
    row.acDc = QStringLiteral("DC");
    row.value = QStringLiteral("1,234");
    row.nval = 1234;
    // The table stores a code for the unit. The grid's model turns it into a symbol, while the
    // table's own displayText still gives the code.
    row.unit = QStringLiteral("k*");
    row.autoText = QStringLiteral("AUTO");
    testsupport::appendRows(*w.recording().T20VDB, { row });

    QAbstractItemModel* shown = w.recording().DBGrid1->model();
    ASSERT_EQ(shown->rowCount(), 1);
    const int unit = w.recording().T20VDB->fieldIndex(QStringLiteral("Unit"));
    EXPECT_EQ(shown->index(0, unit).data().toString(), QStringLiteral("k\u03A9"));
    EXPECT_EQ(w.recording().T20VDB->displayText(0, unit), QStringLiteral("k*"))
        << "the table keeps the glyph code";

    struct Column {
        const char* field;
        Qt::Alignment horizontal;
    };
    // Gives the horizontal alignment expected in the grid for each shown field. The vertical part
    // is masked away before comparing.
    const Column columns[]
        = { { "No", Qt::AlignLeft }, { "Time", Qt::AlignHCenter }, { "DC/AC", Qt::AlignHCenter },
              { "Value", Qt::AlignRight }, { "Unit", Qt::AlignRight }, { "AUTO", Qt::AlignHCenter } };
    for (const Column& c : columns) {
        const int index = w.recording().T20VDB->fieldIndex(QLatin1String(c.field));
        EXPECT_FALSE(w.recording().DBGrid1->isColumnHidden(index)) << c.field;
        const auto alignment = Qt::Alignment(shown->index(0, index).data(Qt::TextAlignmentRole).toInt());
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, c.horizontal) << c.field;
    }
    // Nval is kept in the table but hidden in the grid.
    EXPECT_TRUE(
        w.recording().DBGrid1->isColumnHidden(w.recording().T20VDB->fieldIndex(QStringLiteral("Nval"))));
}

} // namespace

namespace {

// The chart's alarm boxes reach the evaluation: only a checked box alarms.
TEST_F(Window, AlarmBoxesDecideTheOverLimitAlarm)
{
    provideTemplate();
    const struct {
        bool checked;
        const char* frame;
        bool alarm;
    } cases[] = {
        { true, "13001B00A", true },
        { true, "13000B00A", false },
        { false, "13001B00A", false },
    };
    for (const auto& c : cases) {
        auto w = makeWindow();
        // Every window gets a high limit of 3000. Only the box state and the frame differ between
        // cases.
        w->chart().Chtshow->Setmax->setText(QStringLiteral("3000"));
        w->chart().Chtshow->SetMaxB->setChecked(c.checked);
        w->framer().H40VRData(testsupport::modeFrameBytes(c.frame));
        // The first frame alarms only when the box is ticked. With the box ticked, the second
        // frame does not alarm, so it is the limit check together with the box that decides, not
        // the box alone.
        EXPECT_EQ(w->evaluationView().oltextShown(), c.alarm) << c.frame << " checked " << c.checked;
    }
}

} // namespace
