// Settings kept between runs, through the real window: every setting made in
// one window comes back in the next, a damaged or unreadable file gives the
// defaults and one notice, an absent port stays chosen and is shown absent,
// Reset gives the defaults back, and the decimal mark of a first start
// follows the locale.
#include "app/file_dialog_places.h"
#include "app/link_health_view.h"
#include "app/window_settings.h"
#include "link/com_port_driver.h"
#include "records/chart_pager.h"
#include "records/reading_log.h"
#include "records/view/trend_chart_widget.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using testsupport::WindowFixture;

// Builds one serial port entry the way the port listing reports it: the short tty name as
// portName, the same name under /dev/ as systemLocation, and the stable by-id path as byIdPath.
// The tests expect the by-id path, not the tty name, to be what is chosen, remembered and opened.
SerialPortEntry adapter(const QString& byId, const QString& tty)
{
    SerialPortEntry e;
    e.portName = tty;
    e.systemLocation = QStringLiteral("/dev/") + tty;
    e.byIdPath = byId;
    e.description = QStringLiteral("FT232R USB UART");
    return e;
}

// The by-id path is used twice: as the listed adapter's byIdPath, and as the value that chosenPort
// and devicePath must give back after a restart.
const QString AdapterById = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");

// Each test reads and writes the settings file under the config folder that the base fixture
// provides. configHome holds that folder so that a test can move it and the helpers follow.
class WindowSettingsTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        provideTemplate();
        // This must come after the base SetUp, because that is where the variable is given a
        // value. An empty value stops SetUp before any window is made, so no settings file can be
        // read or written.
        configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
        ASSERT_FALSE(configHome.isEmpty()) << "tests must never reach the user's own settings";
    }

    // The path is computed again from configHome on each call. A test that changes configHome
    // therefore moves writeSettings and every later check along with it.
    QString settingsPath() const { return testsupport::settingsFile(configHome); }

    // Writes raw text as the whole settings file. This lets a test start a window from exactly the
    // content it needs, whether valid or not.
    void writeSettings(const QByteArray& text)
    {
        // A new config folder has no settings directory yet. Without mkpath, opening the file
        // would fail.
        QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
        QFile f(settingsPath());
        // Truncate drops whatever an earlier window wrote, so only the given bytes remain. A
        // failed open ends only this helper, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QString configHome;
};

TEST_F(WindowSettingsTest, EverySettingComesBackInTheNextWindow)
{
    const std::vector<SerialPortEntry> ports { adapter(AdapterById, QStringLiteral("ttyUSB0")) };
    {
        // The window lives only inside this block. Its settings are on disk when the block ends,
        // and the existence check after the block relies on that.
        auto w = makeWindow();
        // The lambda captures the vector by value, so the listing stays valid for the whole life
        // of the window.
        w->setPortListing([ports] { return ports; });
        w->chooseDetectedPort(ports[0]);
        // A comma decimal is typed into the limit field on purpose. The next window must show the
        // same text unchanged, not a converted number.
        w->limits().T1HI->setText(QStringLiteral("3,5"));
        w->limits().T1LO->setText(QStringLiteral("-1.25"));
        w->chart().Chtshow->Setmax->setText(QStringLiteral("3000"));
        w->chart().Chtshow->SetMin->setText(QStringLiteral("-2000"));
        // Both alarm boxes start unticked, so one click ticks each. After the restart the
        // evaluation must hold 3000 and -2000, which shows that restored limits reach the
        // evaluation and not only the text fields.
        w->chart().Chtshow->SetMaxB->click();
        w->chart().Chtshow->SetMinB->click();
        w->recording().RecordSITime->setText(QStringLiteral("7"));
        // RecordSI and RepeatSet start ticked, so one click each turns them off. The next window
        // must show both unticked.
        w->recording().RecordSI->click();
        w->recording().RepeatSet->click();
        // Choosing limitless must come back as limitless ticked, the default 100001 item unticked,
        // and a record limit of 10000000 in the reading log.
        w->recording().limitess->trigger();
        w->connection().checksystem->click();
        // Turning Fill off must come back as both fill controls unticked and the pager on series
        // 1.
        w->chart().Chtshow->BtFill->click();
        w->chart().Chtshow->Maxrecord->setText(QStringLiteral("250"));
        // TbFd enlarges the chart. After the restart TbSx is visible again, which is how the test
        // detects the enlarged state.
        w->chart().Chtshow->TbFd->click();
        // A full file path is given to the dialog places. Only its folder, together with the
        // filter, is expected to be remembered.
        w->dialogPlaces().rememberChoice(
            QStringLiteral("OpenDialog1"), folder() + QStringLiteral("/old/a.db"), QStringLiteral("All"));
        w->dialogPlaces().rememberChoice(QStringLiteral("SaveDialog2"),
            folder() + QStringLiteral("/out/b.txt"), QStringLiteral("Txt File(*.txt)"));
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // The window is moved only after it is exposed, and the short wait lets the move take
        // effect. Otherwise the position saved when the window closes could still be the old one.
        w->move(40, 60);
        QTest::qWait(50);
    }
    ASSERT_TRUE(QFile::exists(settingsPath())) << settingsPath().toStdString();

    auto w = makeWindow();
    // The adapter is the test's: restored again once the window lists it.
    w->setPortListing([ports] { return ports; });
    // Restore is called again only after the listing is set. Otherwise the remembered by-id path
    // could not be matched to a listed port.
    w->windowSettings().restore();
    EXPECT_EQ(w->chosenPort(), AdapterById);
    EXPECT_EQ(w->COMM2->devicePath(), AdapterById) << "the stable name is what is opened";
    // The chosen port is a detected adapter, so the fixed COM1 item must not be ticked. The
    // connection button shows the short tty name and is not marked absent.
    EXPECT_FALSE(w->connection().COM11->isChecked());
    EXPECT_EQ(w->connection().BtCOM1->text(), QStringLiteral("ttyUSB0"));
    EXPECT_FALSE(LinkHealthView::showsAbsent(w->connection().BtCOM1));

    EXPECT_EQ(w->limits().T1HI->text(), QStringLiteral("3,5"));
    EXPECT_EQ(w->limits().T1LO->text(), QStringLiteral("-1.25"));
    EXPECT_EQ(w->chart().Chtshow->Setmax->text(), QStringLiteral("3000"));
    EXPECT_EQ(w->chart().Chtshow->SetMin->text(), QStringLiteral("-2000"));
    EXPECT_EQ(w->evaluation().HighAlarmLimit, 3000.0f);
    EXPECT_EQ(w->evaluation().LowAlarmLimit, -2000.0f);
    EXPECT_TRUE(w->chart().Chtshow->SetMaxB->isChecked());
    EXPECT_TRUE(w->chart().Chtshow->SetMinB->isChecked());
    EXPECT_EQ(w->recording().RecordSITime->text(), QStringLiteral("7"));
    EXPECT_FALSE(w->recording().RecordSI->isChecked());
    EXPECT_FALSE(w->recording().RepeatSet->isChecked());
    EXPECT_TRUE(w->recording().limitess->isChecked());
    EXPECT_FALSE(w->recording().N100001->isChecked());
    EXPECT_EQ(w->readingLog().RecordLimit(), 10000000);
    EXPECT_TRUE(w->connection().checksystem->isChecked());
    EXPECT_FALSE(w->chart().Chtshow->BtFill->isChecked());
    EXPECT_FALSE(w->chart().Fill1->isChecked());
    EXPECT_EQ(w->chartPager().activeSeries(), 1) << "the line series";
    EXPECT_EQ(w->chart().Chtshow->Maxrecord->text(), QStringLiteral("250"));
    EXPECT_EQ(w->chartPager().pointsPerPage(), 250);
    EXPECT_FALSE(w->chart().Chtshow->TbSx->isHidden()) << "the chart is enlarged again";
    EXPECT_EQ(w->dialogPlaces().of(QStringLiteral("OpenDialog1")).folder, folder() + QStringLiteral("/old"));
    EXPECT_EQ(w->dialogPlaces().of(QStringLiteral("SaveDialog2")),
        (DialogPlace { folder() + QStringLiteral("/out"), QStringLiteral("Txt File(*.txt)") }));
    // The position is already present in the restored settings before the window is shown. It is
    // applied to the window when it is shown.
    EXPECT_EQ(w->windowSettings().current().position, QPoint(40, 60));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_EQ(w->pos(), QPoint(40, 60));
    EXPECT_FALSE(w->settingsNotice().isShowing());
    // No modal question may be asked while restoring settings from a good file.
    EXPECT_TRUE(asked().empty());
}

// Readings are judged against the remembered limits from the first frame on,
// not against the start limits: they are in place before the restore question.
TEST_F(WindowSettingsTest, RememberedLimitsJudgeTheFirstReading)
{
    {
        // This window is only created and destroyed, which is enough to store a high limit of 1.
        auto w = makeWindow();
        w->limits().T1HI->setText(QStringLiteral("1"));
    }
    // No explicit restore is called here. The new window must already judge by the stored limit of
    // 1, so the reading fails, whereas the same frame passes against the start limits in the
    // decimal-mark test.
    auto w = makeWindow();
    w->framer().H40VRData(testsupport::modeFrameBytes("11234B00A")); // 1,234 V
    EXPECT_EQ(w->limits().judge->text(), QStringLiteral("Fail"));
}

TEST_F(WindowSettingsTest, AbsentPortStaysChosenAndIsShownAbsent)
{
    const QString gone = QStringLiteral("/dev/serial/by-id/usb-Prolific_PL2303-if00-port0");
    // Writes a by-id path that no listing will report. The display section comes along in the same
    // file.
    writeSettings("[port]\nchosen=" + gone.toUtf8() + "\n[display]\ndecimalPoint=false\n");
    auto w = makeWindow();
    EXPECT_EQ(w->chosenPort(), gone);
    EXPECT_EQ(w->COMM2->devicePath(), gone) << "another device was put in its place";
    // An absent port must not fall back to any of the four fixed COM items.
    for (QAction* item :
        { w->connection().COM11, w->connection().COM21, w->connection().COM31, w->connection().COM41 })
        EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
    EXPECT_TRUE(LinkHealthView::showsAbsent(w->connection().BtCOM1));
    EXPECT_TRUE(w->connection().BtCOM1->toolTip().contains(gone + QStringLiteral(" is not present")))
        << w->connection().BtCOM1->toolTip().toStdString();

    // The menu lists it as not present; choosing COM2 takes the mark away.
    w->setPortListing([] { return std::vector<SerialPortEntry> {}; });
    w->refreshDetectedPorts();
    ASSERT_EQ(w->detectedPortItems().size(), 1);
    EXPECT_TRUE(w->detectedPortItems()[0]->text().contains(QStringLiteral("not present")));
    EXPECT_TRUE(w->detectedPortItems()[0]->isChecked());
    // Choosing a fixed port replaces the remembered by-id path with the plain name COM2, and
    // removes the absent mark from that port's button.
    w->connection().COM21->trigger();
    EXPECT_FALSE(LinkHealthView::showsAbsent(w->connection().BtCOM2));
    EXPECT_EQ(w->chosenPort(), QStringLiteral("COM2"));
}

TEST_F(WindowSettingsTest, DamagedOrUnreadableFileGivesTheDefaultsAndOneNotice)
{
    // Each case gives a name for the trace, a step that ruins the settings file, and the words the
    // notice must contain.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* said;
    };
    const Case cases[] = {
        { "not an INI file", [&] { writeSettings(QByteArray("[limits\nhigh=1\n\x01\x02\xff[[[", 18)); },
            "is damaged" },
        { "a folder in its place",
            [&] {
                QFile::remove(settingsPath());
                QDir().mkpath(settingsPath());
            },
            "cannot be read" },
        { "values out of range",
            [&] {
                // This case mixes bad keys with a good high limit. In the expected text the keys
                // appear in a different order from the file, so the check pins the order in which
                // the settings code reports them, not the order of the file.
                writeSettings("[log]\nrecordLimit=1234\ninterval=abc\nrepeat=maybe\n[limits]\nhigh=2\n"
                              "[publishing]\nbroker=mqtt://127.0.0.1/lab/#\nmeter=a/b\n");
            },
            "could not be used (log/interval, log/repeat, log/recordLimit, publishing/broker, "
            "publishing/meter)" },
    };
    // The counter names each round's config folder, and it picks out the first case for the check
    // after the window is gone.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own each round: a file read before in this process is not read again.
        configHome = folder() + QStringLiteral("/config-%1").arg(++round);
        // The environment is changed along with configHome. This way the window and settingsPath
        // agree on the new folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
        c.spoil();
        auto w = makeWindow();
        // Exactly one notice is expected at start, whatever the damage. Because asked stays empty,
        // the notice does not wait for an answer.
        EXPECT_EQ(w->settingsNotice().timesShown(), 1);
        EXPECT_TRUE(w->settingsNotice().text().contains(QLatin1String(c.said)))
            << w->settingsNotice().text().toStdString();
        EXPECT_TRUE(asked().empty()) << "the start waited for a click";
        // The log, repeat, record-limit and port settings all return to their defaults, because
        // none of them had a usable stored value in any case.
        EXPECT_EQ(w->recording().RecordSITime->text(), QStringLiteral("1"));
        EXPECT_TRUE(w->recording().RepeatSet->isChecked());
        EXPECT_TRUE(w->recording().N100001->isChecked());
        EXPECT_EQ(w->chosenPort(), QStringLiteral("COM1"));
        // Good values next to bad ones are kept.
        if (QLatin1String(c.name) == QLatin1String("values out of range"))
            EXPECT_EQ(w->limits().T1HI->text(), QStringLiteral("2"));
        else
            EXPECT_EQ(w->limits().T1HI->text(), QStringLiteral("4000"));
        // A changed value followed by an explicit flush forces a write. In the folder case that
        // write fails, and the notice count must stay at one.
        w->recording().RecordSITime->setText(QStringLiteral("3"));
        w->windowSettings().flush();
        EXPECT_EQ(w->settingsNotice().timesShown(), 1) << "a file that cannot be written is told once";
        // The window is destroyed before the file is inspected, so that everything it writes is on
        // disk.
        w.reset();
        if (round == 1) {
            // The damaged file was set aside, not thrown away, and a good one took its place.
            const QStringList aside
                = QDir(QFileInfo(settingsPath()).absolutePath())
                      .entryList({ QStringLiteral("brenmoor5082.conf.damaged-*") }, QDir::Files);
            EXPECT_EQ(aside.size(), 1);
            // The replacement file is read back with default settings as the fallback. It must
            // load without a problem and hold the interval of 3 that was typed before the flush.
            SettingsStore store(settingsPath());
            const SettingsStore::Loaded again = store.load(AppSettings());
            EXPECT_TRUE(again.problem.isEmpty()) << again.problem.toStdString();
            EXPECT_EQ(again.settings.interval, QStringLiteral("3"));
        }
    }
}

TEST_F(WindowSettingsTest, ResetPutsEverySettingBackToItsDefault)
{
    auto w = makeWindow();
    // This is the snapshot of a fresh window's settings that Reset must return to.
    const AppSettings defaults = w->windowSettings().current();
    // Every group of settings is changed: port, limits, logging, record limit, chart, decimal mark
    // and dialog place. The check that follows makes sure the snapshot really differs.
    w->connection().COM31->trigger();
    w->limits().T1LO->setText(QStringLiteral("-5"));
    w->recording().RecordSI->click();
    w->recording().N1000001->trigger();
    w->chart().Chtshow->Maxrecord->setText(QStringLiteral("20"));
    w->chart().Chtshow->TbFd->click();
    w->connection().checksystem->click();
    w->dialogPlaces().rememberChoice(QStringLiteral("OpenDialog1"), QStringLiteral("/tmp/x.db"), QString());
    ASSERT_NE(w->windowSettings().current(), defaults);

    // A No answer must leave every setting unchanged. The low limit is checked as one sample of
    // that.
    answer(QMessageBox::No);
    w->connection().ResetSettings1->trigger();
    EXPECT_EQ(w->limits().T1LO->text(), QStringLiteral("-5")) << "No changed nothing";

    answer(QMessageBox::Yes);
    w->connection().ResetSettings1->trigger();
    AppSettings now = w->windowSettings().current();
    // After Reset the decimal mark comes from the locale rule again. It is then set to the
    // snapshot's value so that the remaining fields can be compared as a whole.
    EXPECT_EQ(now.decimalPoint, AppSettings::localeUsesDecimalPoint(QLocale()))
        << "the first start's rule, not the remembered mark";
    now.decimalPoint = defaults.decimalPoint;
    EXPECT_EQ(now, defaults);
    // Reset must also reach the widgets: COM1 ticked, the chart back at normal size, and the log's
    // default record limit.
    EXPECT_TRUE(w->connection().COM11->isChecked());
    EXPECT_TRUE(w->chart().Chtshow->TbSx->isHidden());
    EXPECT_EQ(w->readingLog().RecordLimit(), ReadingLog::defaultRecordLimit);

    // And the next start has them too.
    w.reset();
    auto next = makeWindow();
    EXPECT_EQ(next->windowSettings().current().port, QStringLiteral("COM1"));
    EXPECT_EQ(next->limits().T1LO->text(), QStringLiteral("-4000"));
}

// The first start's decimal mark follows the locale; later starts remember it.
TEST_F(WindowSettingsTest, FirstStartTakesTheDecimalMarkOfTheLocale)
{
    // Each case gives a locale to start with and whether the decimal-mark box is expected to be
    // ticked on a first start under it.
    struct Case {
        const char* locale;
        bool ticked;
    };
    const Case cases[] = { { "C", true }, { "en_US", true }, { "de_DE", false } };
    // The default locale is saved here and restored after the loop, so later tests are not run
    // under the last locale set here.
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Removing the file makes each round a first start.
        QFile::remove(settingsPath());
        QLocale::setDefault(QLocale(QLatin1String(c.locale)));
        {
            auto w = makeWindow();
            EXPECT_EQ(w->connection().checksystem->isChecked(), c.ticked);
        }
        // Remembered: another locale at the next start changes nothing.
        QLocale::setDefault(QLocale(QLatin1String(c.ticked ? "de_DE" : "en_US")));
        auto w = makeWindow();
        EXPECT_EQ(w->connection().checksystem->isChecked(), c.ticked);
    }
    QLocale::setDefault(before);
}

} // namespace
