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
    retitle(chart_.Graphic1->menuAction(), QStringLiteral("&Graphic"));
    retitle(recording_.Record1->menuAction(), QStringLiteral("&Record"));
    retitle(connection_.Exit1, QStringLiteral("E&xit"));
    for (int i = 0; i < 4; ++i)
        retitle(connection_.portItems()[i], QStringLiteral("COM&%1").arg(i + 1));
    retitle(connection_.START1, QStringLiteral("&START"));
    retitle(connection_.STOP1, QStringLiteral("S&TOP"));
    retitle(chart_.First1, QStringLiteral("&First"));
    retitle(chart_.Previous1, QStringLiteral("&Previous"));
    retitle(chart_.Next1, QStringLiteral("&Next"));
    retitle(chart_.Last1, QStringLiteral("&Last"));
    retitle(chart_.New2, QStringLiteral("Ne&w"));
    retitle(chart_.Save2, QStringLiteral("&Save\u2026"));
    retitle(chart_.Fill1, QStringLiteral("F&ill"));
    retitle(recording_.New1, QStringLiteral("&New"));
    retitle(recording_.Save1, QStringLiteral("&Save\u2026"));
    retitle(recording_.limitess, QStringLiteral("&limitless"));

    // The usual shortcuts on the commands that have them on this desktop.
    recording_.New1->setShortcut(QKeySequence::New);
    recording_.Save1->setShortcut(QKeySequence::Save);
    // Some keyboard schemes bind no key to Quit; Ctrl+Q is this desktop's.
    connection_.Exit1->setShortcuts(QKeySequence::keyBindings(QKeySequence::Quit).isEmpty()
            ? QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_Q) }
            : QKeySequence::keyBindings(QKeySequence::Quit));
    files_.buildShortcuts(this);
    connect(files_.OpenShortcut, &QAction::triggered, this, &TFCOMM::SpeedButton2Click);
    connect(files_.PrintShortcut, &QAction::triggered, this, &TFCOMM::BtPrintClick);
    addActions({ files_.OpenShortcut, files_.PrintShortcut, connection_.Exit1 });

    // Items of which one is chosen are drawn as radio items.
    auto* ports = new QActionGroup(this);
    ports->setObjectName(QStringLiteral("PortItems"));
    for (QAction* a : connection_.portItems())
        ports->addAction(a);
    auto* limits = new QActionGroup(this);
    limits->setObjectName(QStringLiteral("RecordLimitItems"));
    for (QAction* a : recording_.limitItems())
        limits->addAction(a);
}

void TFCOMM::makeColoursReadable()
{
    // Silver panels and the silver grid: black text, whatever the scheme's text colour.
    for (QWidget* silver : std::initializer_list<QWidget*> { display_.Panel3, limits_.Panel4 })
        readable::setColours(
            silver, QPalette::Window, silver->palette().color(QPalette::Window), QPalette::WindowText);
    readable::setColours(recording_.DBGrid1, QPalette::Base,
        recording_.DBGrid1->palette().color(QPalette::Base), QPalette::Text);
    readable::setColours(recording_.DBGrid1, QPalette::Window,
        recording_.DBGrid1->palette().color(QPalette::Window), QPalette::WindowText);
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
    recording_.DBGrid1->setTabKeyNavigation(false);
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
             connection_.BtDiscon, connection_.BtExit, chart_.Chtshow->Setmax, chart_.Chtshow->SetMin,
             chart_.Chtshow->SetMaxB, chart_.Chtshow->SetMinB, chart_.Chtshow->DELDATA,
             chart_.Chtshow->ComboBox1, chart_.Chtshow->Bt10, chart_.Chtshow->view() })
        if (w)
            w->setFocusPolicy(Qt::NoFocus);

    // Left to right along the top bar, then down the left column (log
    // options, file buttons, grid) and down the right one (limits, chart).
    const QList<QWidget*> order { connection_.BtCOM1, connection_.BtCOM2, connection_.BtCOM3,
        connection_.BtCOM4, connection_.COMCon, connection_.USBCon, connection_.checksystem,
        connection_.BitBtn1, recording_.RepeatSet, recording_.RecordSI, recording_.RecordSITime,
        recording_.RecordNew, files_.OpenDataFiles, files_.saveas, files_.BtPrint, recording_.DBGrid1,
        limits_.T1HI, limits_.T1LO, chart_.Chtshow->BtFill, chart_.Chtshow->Maxrecord, chart_.Chtshow->BtNew,
        chart_.Chtshow->BtSave, chart_.Chtshow->BtFirst, chart_.Chtshow->BTPrevious, chart_.Chtshow->BtNext,
        chart_.Chtshow->BTlast, chart_.Chtshow->TbFd, chart_.Chtshow->TbSx };
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TFCOMM::addControlTips()
{
    connection_.COMCon->setToolTip(controltips::comConnect());
    connection_.USBCon->setToolTip(controltips::usbConnect());
    connection_.BitBtn1->setToolTip(controltips::exitButton());
    recording_.RepeatSet->setToolTip(controltips::repeat());
    recording_.RecordSI->setToolTip(controltips::samplingInterval());
    recording_.RecordSITime->setToolTip(controltips::samplingSeconds());
    files_.BtPrint->setToolTip(controltips::print());
    connection_.CONok->setToolTip(controltips::linkLit());
    connection_.CONokN->setToolTip(controltips::linkDark());
    connection_.checksystem->setToolTip(controltips::decimalMark());
    limits_.T1VALUE->setToolTip(controltips::measuredValue());
    chart_.Chtshow->Maxrecord->setToolTip(controltips::pointsPerPage());
}
