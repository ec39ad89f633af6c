/*
 * Drives the main window's serial link controls and checks what the user sees. This covers the
 * enabled and checked state of START, STOP, COM Connect, the port buttons and the review buttons
 * as the link is started and stopped by each control. It also covers the warning given when a port
 * cannot be opened, the port panel's cycling, the timing of the link icon, and the listing of
 * detected devices. The fixture points the BRENMOOR_COM1 variable at one end of a pty pair, so
 * COM1 opens by default.
 */
#include "app/link_health_view.h"
#include "link/com_port_driver.h"
#include "link/qt_serial_port_io.h"
#include "link/serial_link_supervisor.h"
#include "records/view/trend_chart_widget.h"
#include "support/pty_pair.h"
#include "support/socat_link.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using testsupport::WindowFixture;

/** What the user sees of the link state. */
struct LinkView {
    // The field order is the order of the brace lists in the tests; portsEnabled holds only when
    // both the port menu and the COM1 button are enabled.
    bool startEnabled, startChecked, stopEnabled, stopChecked, portsEnabled, comConDown, reviewEnabled;
};

LinkView viewOf(const TFCOMM& w)
{
    // The saveas button stands for reviewEnabled; expectView checks that the other review buttons
    // agree with it.
    return { w.connection().START1->isEnabled(), w.connection().START1->isChecked(),
        w.connection().STOP1->isEnabled(), w.connection().STOP1->isChecked(),
        w.connection().ComSetup1->isEnabled() && w.connection().BtCOM1->isEnabled(),
        w.connection().COMCon->isChecked(), w.files().saveas->isEnabled() };
}

void expectView(const TFCOMM& w, const LinkView& e, const char* state)
{
    SCOPED_TRACE(state);
    const LinkView v = viewOf(w);
    EXPECT_EQ(v.startEnabled, e.startEnabled);
    EXPECT_EQ(v.startChecked, e.startChecked);
    EXPECT_EQ(v.stopEnabled, e.stopEnabled);
    EXPECT_EQ(v.stopChecked, e.stopChecked);
    EXPECT_EQ(v.portsEnabled, e.portsEnabled);
    EXPECT_EQ(v.comConDown, e.comConDown);
    EXPECT_EQ(v.reviewEnabled, e.reviewEnabled);
    // Every one of these buttons must be enabled exactly when the review state is.
    for (QToolButton* b : { w.recording().RecordNew, w.files().OpenDataFiles, w.files().saveas,
             w.files().BtPrint, w.chart().Chtshow->BtNew, w.chart().Chtshow->BtSave })
        EXPECT_EQ(b->isEnabled(), e.reviewEnabled) << b->objectName().toStdString();
    // Next and last also follow the chart's page table, so only their
    // disabling is the link's doing.
    if (!e.reviewEnabled) {
        for (QToolButton* b : { w.chart().Chtshow->BtNext, w.chart().Chtshow->BTlast })
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
}

class Connection : public WindowFixture {
protected:
    // If the pty did not open, the ASSERT ends SetUp before the variable is set.
    void SetUp() override
    {
        WindowFixture::SetUp();
        provideTemplate();
        ASSERT_TRUE(line.isValid());
        // Windows made after this line find COM1 mapped to the pty device.
        qputenv("BRENMOOR_COM1", line.devicePath().toLocal8Bit());
    }
    void TearDown() override
    {
        // The variable is unset again, so the next test does not inherit this test's device.
        qunsetenv("BRENMOOR_COM1");
        WindowFixture::TearDown();
    }

    testsupport::PtyPair line; ///< COM1: a line that opens
};

// While COM Connect starts the link, START is checked and disabled, and ports and review are
// locked. Raising COM Connect again leaves STOP checked and unlocks them, with no message asked.
TEST_F(Connection, LinkStateTableByComConnect)
{
    auto w = makeWindow();
    expectView(*w, { true, false, false, false, true, false, true }, "closed at start");
    w->connection().COMCon->click();
    expectView(*w, { false, true, true, false, false, true, false }, "started by COM Connect");
    EXPECT_TRUE(w->COMM2->IsOpen());
    EXPECT_TRUE(asked().empty());
    w->connection().COMCon->click();
    expectView(*w, { true, false, false, true, true, false, true }, "stopped by raising COM Connect");
    EXPECT_FALSE(w->COMM2->IsOpen());
}

TEST_F(Connection, PortThatCannotBeOpenedSaysWhyAndStaysStopped)
{
    // An empty regular file supplies the "not a serial device" case.
    const QString plainFile = folder() + QStringLiteral("/notes.txt");
    QFile notes(plainFile);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    // A line whose far end is socat, held by another driver.
    if (!testsupport::SocatLink::available())
        GTEST_SKIP() << "socat is not installed (scripts/setup installs it)";
    // socat provides a real serial line, and holder opens it first, so the window's attempt finds
    // it in use.
    testsupport::SocatLink held(folder());
    ASSERT_TRUE(held.start());
    TComPortDriver holder(std::make_unique<QtSerialPortIo>(),
        ComPortDeviceMap([&](const QString&) { return held.devicePath(); }));
    ASSERT_TRUE(holder.OpenPort());

    struct Case {
        const char* name;
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        { "not found", QStringLiteral("/nonexistent/brenmoor-tty"), "the device was not found" },
        { "not a serial device", plainFile, "it is not a serial device" },
        { "in use", held.devicePath(), "the device is in use by another program" },
    };
    for (const Case& c : cases) {
        // Each failure is tried both through COM Connect and through START, and both must end in
        // the same stopped view.
        for (const bool byComConnect : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (byComConnect ? ", COM Connect" : ", START"));
            // The variable is set before the window is made, so this window's COM1 is the case's
            // path.
            qputenv("BRENMOOR_COM1", c.path.toLocal8Bit());
            auto w = makeWindow();
            if (byComConnect)
                w->connection().COMCon->click();
            else
                w->connection().START1->trigger();
            // A failed start leaves the same view as a stop: STOP checked, COM Connect up, ports
            // and review enabled.
            expectView(*w, { true, false, false, true, true, false, true }, "stopped again");
            EXPECT_FALSE(w->COMM2->IsOpen());
            EXPECT_EQ(w->serialLink()->state(), SerialLinkSupervisor::State::Stopped);
            // Exactly one warning is expected, and it must name the path followed by the reason.
            ASSERT_EQ(asked().size(), 1u) << "one message, the answer to the click";
            EXPECT_EQ(asked()[0].icon, QMessageBox::Warning);
            EXPECT_TRUE(asked()[0].text.contains(c.path + QStringLiteral(": ") + QLatin1String(c.reason)))
                << asked()[0].text.toStdString();
        }
    }
}

// START and STOP never press or raise COM Connect. START also hides BTCon and shows BtDiscon.
TEST_F(Connection, StartAndStopLeaveComConnectAlone)
{
    auto w = makeWindow();
    w->connection().START1->trigger();
    expectView(*w, { false, true, true, false, false, false, true }, "started by START");
    EXPECT_TRUE(w->connection().BTCon->isHidden());
    EXPECT_FALSE(w->connection().BtDiscon->isHidden());
    w->connection().STOP1->trigger();
    expectView(*w, { true, false, false, true, true, false, true }, "stopped by STOP");

    w->connection().COMCon->click();
    // After STOP, COM Connect stays down and review stays locked until COM Connect is raised.
    w->connection().STOP1->trigger();
    expectView(*w, { true, false, false, true, true, true, false }, "STOP after COM Connect");
    w->connection().COMCon->click();
    expectView(*w, { true, false, false, true, true, false, true }, "COM Connect raised");
}

// Pressing USB Connect raises COM Connect but does not run its handler. The serial link stays
// started, ports stay locked and saveas stays disabled.
TEST_F(Connection, UsbConnectRaisesComConnectWithoutStopping)
{
    auto w = makeWindow();
    w->connection().COMCon->click();
    w->connection().USBCon->click();
    EXPECT_FALSE(w->connection().COMCon->isChecked());
    EXPECT_TRUE(w->connection().STOP1->isEnabled()) << "serial link still started";
    EXPECT_FALSE(w->connection().ComSetup1->isEnabled());
    EXPECT_FALSE(w->files().saveas->isEnabled()) << "COM Connect's handler did not run";
}

TEST_F(Connection, PortPanelStepsThroughThePorts)
{
    auto w = makeWindow();
    // Each click on the visible port button hides it and shows the next one, wrapping from COM4 to
    // COM1. The checked menu action and the driver's port follow each step.
    const struct {
        QPushButton* visible;
        QAction* checked;
        TComPortNumber port;
    } steps[] = {
        { w->connection().BtCOM2, w->connection().COM21, TComPortNumber::pnCOM2 },
        { w->connection().BtCOM3, w->connection().COM31, TComPortNumber::pnCOM3 },
        { w->connection().BtCOM4, w->connection().COM41, TComPortNumber::pnCOM4 },
        { w->connection().BtCOM1, w->connection().COM11, TComPortNumber::pnCOM1 },
    };
    QPushButton* shown = w->connection().BtCOM1;
    for (const auto& s : steps) {
        shown->click();
        for (QPushButton* p : { w->connection().BtCOM1, w->connection().BtCOM2, w->connection().BtCOM3,
                 w->connection().BtCOM4 })
            EXPECT_EQ(!p->isHidden(), p == s.visible) << p->objectName().toStdString();
        for (QAction* a :
            { w->connection().COM11, w->connection().COM21, w->connection().COM31, w->connection().COM41 })
            EXPECT_EQ(a->isChecked(), a == s.checked) << a->objectName().toStdString();
        EXPECT_EQ(w->COMM2->ComPort(), s.port);
        shown = s.visible;
    }
    // Choosing a port from the menu shows its button directly, without stepping.
    w->connection().COM31->trigger();
    EXPECT_FALSE(w->connection().BtCOM3->isHidden());
    EXPECT_EQ(w->COMM2->ComPort(), TComPortNumber::pnCOM3);
}

TEST_F(Connection, IconGoesDarkOnTheThirdTickAfterAFrame)
{
    auto w = makeWindow();
    // Stopping the timer means each ConTimerTimer call below counts as exactly one tick.
    w->ConTimer->stop(); // ticks are driven by hand
    EXPECT_TRUE(w->connection().CONok->isHidden());
    for (int i = 0; i < 5; ++i)
        w->ConTimerTimer();
    EXPECT_TRUE(w->connection().CONok->isHidden()) << "dark with nothing connected";

    // The tick before the frame puts the idle counter at a non-zero value, which shows that a
    // frame resets it wherever it stands.
    w->ConTimerTimer(); // the counter stands anywhere when the frame comes
    w->framer().H40VRData(testsupport::modeFrameBytes("11234B00A"));
    EXPECT_FALSE(w->connection().CONok->isHidden());
    EXPECT_TRUE(w->connection().CONokN->isHidden());
    EXPECT_EQ(w->reading().IdleTicks, 0);
    w->ConTimerTimer();
    w->ConTimerTimer();
    EXPECT_FALSE(w->connection().CONok->isHidden()) << "still lit after two ticks";
    // The third tick after the frame turns the lit icon off and shows CONokN.
    w->ConTimerTimer();
    EXPECT_TRUE(w->connection().CONok->isHidden());
    EXPECT_FALSE(w->connection().CONokN->isHidden());
}

TEST_F(Connection, DetectedDeviceIsChosenByNameAndOpened)
{
    // A USB adapter as the listing reports it, its stable name a link to the pty.
    const QString byId = folder() + QStringLiteral("/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
    // The by-id name is a symlink to the pty, so opening it reaches the line and proves that the
    // by-id path is the one opened.
    ASSERT_TRUE(QFile::link(line.devicePath(), byId));
    SerialPortEntry adapter;
    adapter.portName = QStringLiteral("ttyUSB0");
    adapter.systemLocation = line.devicePath();
    adapter.byIdPath = byId;
    adapter.description = QStringLiteral("FT232R USB UART");
    adapter.serialNumber = QStringLiteral("A10K1234");
    SerialPortEntry onboard;
    onboard.portName = QStringLiteral("ttyS0");
    onboard.systemLocation = QStringLiteral("/dev/ttyS0");
    std::vector<SerialPortEntry> present { onboard, adapter };

    auto w = makeWindow();
    w->setPortListing([&] { return present; });
    emit w->connection().ComSetup1->aboutToShow(); // opening the menu lists what is there now
    QStringList texts;
    for (QAction* item : w->detectedPortItems())
        texts << item->text();
    // A device with no description is listed by its bare name. A device with one is listed as
    // name, dash, description and serial number in parentheses.
    EXPECT_EQ(texts,
        (QStringList {
            QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0 \u2014 FT232R USB UART (A10K1234)") }));
    const QList<QAction*> menu = w->connection().ComSetup1->actions();
    ASSERT_GE(menu.size(), 5);
    // Items 0 to 3 are COM1 to COM4, so the separator at index 4 starts the detected list.
    EXPECT_TRUE(menu[4]->isSeparator()) << "the detected devices sit below COM1 to COM4";

    // Choosing a detected device renames the COM1 button to it and unchecks every COMn action.
    w->detectedPortItems()[1]->trigger();
    EXPECT_EQ(w->connection().BtCOM1->text(), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(w->connection().BtCOM1->toolTip(), byId) << "the hint shows the path that is opened";
    EXPECT_TRUE(w->detectedPortItems()[1]->isChecked());
    for (QAction* a :
        { w->connection().COM11, w->connection().COM21, w->connection().COM31, w->connection().COM41 })
        EXPECT_FALSE(a->isChecked()) << a->objectName().toStdString();

    w->connection().COMCon->click();
    ASSERT_TRUE(w->COMM2->IsOpen()) << (asked().empty() ? "" : asked()[0].text.toStdString());
    EXPECT_EQ(w->COMM2->devicePath(), byId);
    EXPECT_FALSE(w->connection().ComSetup1->isEnabled()) << "no choosing during a started link";
    // Choosing another device while the link is started leaves the opened path unchanged.
    w->chooseDetectedPort(onboard);
    EXPECT_EQ(w->COMM2->devicePath(), byId);
    w->connection().COMCon->click();

    // The adapter is unplugged: the chosen device stays listed, as absent.
    present = { onboard };
    // An unplugged device that was chosen stays in the list, still checked and marked as not
    // present.
    w->refreshDetectedPorts();
    ASSERT_EQ(w->detectedPortItems().size(), 2);
    EXPECT_TRUE(w->detectedPortItems()[1]->text().contains(QStringLiteral("not present")));
    EXPECT_TRUE(w->detectedPortItems()[1]->isChecked());

    // Back to a COMn item: its own caption and device again.
    w->connection().COM21->trigger();
    EXPECT_EQ(w->connection().BtCOM2->text(), QStringLiteral("COM 2"));
    EXPECT_EQ(w->connection().BtCOM2->toolTip(), QStringLiteral("/dev/ttyS1"));
    EXPECT_EQ(w->COMM2->devicePath(), QStringLiteral("/dev/ttyS1"));
    w->refreshDetectedPorts();
    for (QAction* item : w->detectedPortItems())
        EXPECT_FALSE(item->isChecked()) << item->text().toStdString();

    // With nothing detected, one disabled placeholder item is all that is shown.
    present.clear();
    w->refreshDetectedPorts();
    ASSERT_EQ(w->detectedPortItems().size(), 1);
    EXPECT_FALSE(w->detectedPortItems()[0]->isEnabled());
    EXPECT_EQ(w->detectedPortItems()[0]->text(), QStringLiteral("No serial devices found"));
}

} // namespace
