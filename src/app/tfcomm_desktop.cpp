// What a program of this desktop is expected to have beyond the window's
// own commands: shortcuts and mnemonics, radio items, the Help menu, text
// readable in any colour scheme, a sensible keyboard order and tooltips.
#include "app/control_tips.h"
#include "app/help_menu.h"
#include "app/readable_colours.h"
#include "app/shape_circle.h"
#include "app/tfcomm.h"
#include "records/journal.h"
#include "records/view/trend_chart_widget.h"

#include <QAction>
#include <QActionGroup>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

namespace {

void retitle(QAction* action, const QString& text)
{
    action->setText(text);
}

} // namespace

void TFCOMM::addDesktopConventions()
{
    addMenuKeys();
    helpMenu_
        = new HelpMenu(menuBar(), this, [this] { return AboutFacts::current(session_->journal().path()); });
    makeColoursReadable();
    arrangeKeyboard();
    addControlTips();
}

void TFCOMM::addMenuKeys()
{
    // Mnemonics on the menus, "…" on the items that open a dialog.
    retitle(connection_.ComSetup1->menuAction(), QStringLiteral("&ComSetup"));
    retitle(connection_.Connect1->menuAction(), QStringLiteral("C&onnect"));
    retitle(Graphic1->menuAction(), QStringLiteral("&Graphic"));
    retitle(Record1->menuAction(), QStringLiteral("&Record"));
    retitle(connection_.Exit1, QStringLiteral("E&xit"));
    for (int i = 0; i < 4; ++i)
        retitle(connection_.portItems()[i], QStringLiteral("COM&%1").arg(i + 1));
    retitle(connection_.START1, QStringLiteral("&START"));
    retitle(connection_.STOP1, QStringLiteral("S&TOP"));
    retitle(First1, QStringLiteral("&First"));
    retitle(Previous1, QStringLiteral("&Previous"));
    retitle(Next1, QStringLiteral("&Next"));
    retitle(Last1, QStringLiteral("&Last"));
    retitle(New2, QStringLiteral("Ne&w"));
    retitle(Save2, QStringLiteral("&Save\u2026"));
    retitle(Fill1, QStringLiteral("F&ill"));
    retitle(New1, QStringLiteral("&New"));
    retitle(Save1, QStringLiteral("&Save\u2026"));
    retitle(limitess, QStringLiteral("&limitless"));

    // The usual shortcuts on the commands that have them on this desktop.
    New1->setShortcut(QKeySequence::New);
    Save1->setShortcut(QKeySequence::Save);
    // Some keyboard schemes bind no key to Quit; Ctrl+Q is this desktop's.
    connection_.Exit1->setShortcuts(QKeySequence::keyBindings(QKeySequence::Quit).isEmpty()
            ? QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_Q) }
            : QKeySequence::keyBindings(QKeySequence::Quit));
    // Open and Print are buttons of the log row; their keys are the window's.
    OpenShortcut = new QAction(QStringLiteral("Open old data files"), this);
    OpenShortcut->setObjectName(QStringLiteral("OpenShortcut"));
    OpenShortcut->setShortcut(QKeySequence::Open);
    connect(OpenShortcut, &QAction::triggered, this, &TFCOMM::SpeedButton2Click);
    PrintShortcut = new QAction(QStringLiteral("Print"), this);
    PrintShortcut->setObjectName(QStringLiteral("PrintShortcut"));
    PrintShortcut->setShortcut(QKeySequence::Print);
    connect(PrintShortcut, &QAction::triggered, this, &TFCOMM::BtPrintClick);
    addActions({ OpenShortcut, PrintShortcut, connection_.Exit1 });

    // Items of which one is chosen are drawn as radio items.
    auto* ports = new QActionGroup(this);
    ports->setObjectName(QStringLiteral("PortItems"));
    for (QAction* a : connection_.portItems())
        ports->addAction(a);
    auto* limits = new QActionGroup(this);
    limits->setObjectName(QStringLiteral("RecordLimitItems"));
    for (QAction* a : { N10001, N50001, N100001, N500001, N1000001, limitess })
        limits->addAction(a);
}

void TFCOMM::makeColoursReadable()
{
    // Silver panels and the silver grid: black text, whatever the scheme's text colour.
    for (QWidget* silver : std::initializer_list<QWidget*> { display_.Panel3, limits_.Panel4 })
        readable::setColours(
            silver, QPalette::Window, silver->palette().color(QPalette::Window), QPalette::WindowText);
    readable::setColours(DBGrid1, QPalette::Base, DBGrid1->palette().color(QPalette::Base), QPalette::Text);
    readable::setColours(
        DBGrid1, QPalette::Window, DBGrid1->palette().color(QPalette::Window), QPalette::WindowText);
    // The measured value and the verdict keep the scheme's tooltip colours until the first verdict.
    QPalette value = limits_.T1VALUE->palette();
    value.setColor(QPalette::Text, palette().color(QPalette::ToolTipText));
    limits_.T1VALUE->setPalette(value);
    QPalette verdict = limits_.judge->palette();
    verdict.setColor(QPalette::WindowText, palette().color(QPalette::ToolTipText));
    limits_.judge->setPalette(verdict);
}

void TFCOMM::showVerdictColour(const QColor& colour)
{
    // The verdict's text sits on the lamp, the value on its own background: each in the colour that reads
    // there.
    readable::setColours(limits_.judge, QPalette::Window, colour, QPalette::WindowText);
    readable::setColours(limits_.T1VALUE, QPalette::Base, colour, QPalette::Text);
    limits_.Shape1->setBrushColor(colour);
}

void TFCOMM::arrangeKeyboard()
{
    // "Measure Value" shows the reading; nobody types into it.
    limits_.T1VALUE->setReadOnly(true);
    // Tab leaves the grid; the arrow keys move over its rows.
    DBGrid1->setTabKeyNavigation(false);
    // Controls the user never sees are never reached from the keyboard:
    // those beyond the client area, those the window keeps hidden, and the
    // ones that only show something.
    const QRect client = centralWidget()->rect();
    for (QWidget* w : centralWidget()->findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus)
            continue;
        const QRect at(w->mapTo(centralWidget(), QPoint(0, 0)), w->size());
        if (!client.intersects(at))
            w->setFocusPolicy(Qt::NoFocus);
    }
    for (QWidget* w : std::initializer_list<QWidget*> { limits_.T1VALUE, usb_.ReadBtn, usb_.SetFeature,
             usb_.ClearBtn, usb_.InfoBtn, usb_.DevListBox, usb_.HistoryListBox, connection_.BTCon,
             connection_.BtDiscon, connection_.BtExit, Chtshow->Setmax, Chtshow->SetMin, Chtshow->SetMaxB,
             Chtshow->SetMinB, Chtshow->DELDATA, Chtshow->ComboBox1, Chtshow->Bt10, Chtshow->view() })
        if (w)
            w->setFocusPolicy(Qt::NoFocus);

    // Left to right along the top bar, then down the left column (log
    // options, file buttons, grid) and down the right one (limits, chart).
    const QList<QWidget*> order { connection_.BtCOM1, connection_.BtCOM2, connection_.BtCOM3,
        connection_.BtCOM4, connection_.COMCon, connection_.USBCon, connection_.checksystem,
        connection_.BitBtn1, RepeatSet, RecordSI, RecordSITime, RecordNew, OpenDataFiles, saveas, BtPrint,
        DBGrid1, limits_.T1HI, limits_.T1LO, Chtshow->BtFill, Chtshow->Maxrecord, Chtshow->BtNew,
        Chtshow->BtSave, Chtshow->BtFirst, Chtshow->BTPrevious, Chtshow->BtNext, Chtshow->BTlast,
        Chtshow->TbFd, Chtshow->TbSx };
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TFCOMM::addControlTips()
{
    connection_.COMCon->setToolTip(controltips::comConnect());
    connection_.USBCon->setToolTip(controltips::usbConnect());
    connection_.BitBtn1->setToolTip(controltips::exitButton());
    RepeatSet->setToolTip(controltips::repeat());
    RecordSI->setToolTip(controltips::samplingInterval());
    RecordSITime->setToolTip(controltips::samplingSeconds());
    BtPrint->setToolTip(controltips::print());
    connection_.CONok->setToolTip(controltips::linkLit());
    connection_.CONokN->setToolTip(controltips::linkDark());
    connection_.checksystem->setToolTip(controltips::decimalMark());
    limits_.T1VALUE->setToolTip(controltips::measuredValue());
    Chtshow->Maxrecord->setToolTip(controltips::pointsPerPage());
}
