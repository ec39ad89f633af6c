// The window publishing to a real mosquitto on 127.0.0.1: readings from the
// meter's line arrive as documented; the settings keep the password apart,
// in a file only the user may read; a broker that never answers is told
// while logging goes on and the UI thread never waits for it; rows restored
// from a crashed run reach the broker once.
#include "app/broker_password_file.h"
#include "app/publishing_dialog.h"
#include "app/settings_store.h"
#include "app/window_publishing.h"
#include "app/window_settings.h"
#include "link/com_port_driver.h"
#include "metersim/mode_frame.h"
#include "records/journal.h"
#include "records/records_journal.h"
#include "records/records_table.h"
#include "support/broker_subscriber.h"
#include "support/mosquitto_broker.h"
#include "support/silent_listener.h"
#include "support/thread_wait_meter.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using testsupport::BrokerSubscriber;
using testsupport::MosquittoBroker;

// Topic that readings() filters on; publishTo sets the meter name "bench1", which is why readings
// are expected under it.
const QByteArray readingTopic = "lab/bench1/reading";

// Holds the two ends of a pseudo-terminal as fields, so TearDown closes them even when a test
// stops early at an ASSERT.
class WindowPublishingTest : public testsupport::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        provideTemplate();
    }
    void TearDown() override
    {
        // Removes the port override so a later test's window does not try to open a pty path that
        // is already closed.
        qunsetenv("BRENMOOR_COM1");
        // An end left at -1 was never opened and is skipped.
        for (int fd : { device, meter })
            if (fd >= 0)
                ::close(fd);
        WindowFixture::TearDown();
    }

    /** A window whose start-up, restore question included, has run. */
    std::unique_ptr<TFCOMM> startWindow(std::initializer_list<QMessageBox::StandardButton> answers = {})
    {
        // The answers are queued before any events are processed, so a question the window asks
        // during start-up, such as restoring a crashed run, finds its reply already waiting; they
        // are used in the order given.
        auto w = makeWindow();
        for (auto a : answers)
            answer(a);
        // Runs the start-up work the window queued, including any question it asks.
        QCoreApplication::processEvents();
        return w;
    }

    /** ComSetup › Publishing…, the dialog it opened. */
    static PublishingDialog* openDialog(TFCOMM& w)
    {
        // Triggers ComSetup › Publishing… and finds the dialog among the window's children; the
        // result is null if no dialog was made.
        w.connection().Publishing1->trigger();
        return w.findChild<PublishingDialog*>();
    }

    /** Sets publishing through the dialog and presses OK. */
    static void publishTo(TFCOMM& w, const QString& url, const QString& password = {})
    {
        PublishingDialog* d = openDialog(w);
        ASSERT_NE(d, nullptr);
        d->enabled->setChecked(true);
        d->broker->setText(url);
        d->meterName->setText(QStringLiteral("bench1"));
        d->password->setText(password);
        // A disabled OK means the dialog refused the input; the problem label says why, and the
        // message shows it.
        ASSERT_TRUE(d->okButton()->isEnabled()) << d->brokerProblem->text().toStdString();
        d->okButton()->click();
    }

    /** Mode frames as the meter sends them, every one a row. */
    static void feed(TFCOMM& w, int count, int first = 1)
    {
        // RecordSI off and RepeatSet on so that every frame becomes a row.
        w.recording().RecordSI->setChecked(false);
        w.recording().RepeatSet->setChecked(true);
        for (int i = 0; i < count; ++i) {
            // Digits are zero-padded to four places: first 5 with i 1 gives "0006" and the frame
            // text "10006B00A".
            const QString digits = QStringLiteral("%1").arg(first + i, 4, 10, QLatin1Char('0'));
            w.framer().H40VRData(
                testsupport::modeFrameBytes(QStringLiteral("1%1B00A").arg(digits).toLatin1().constData()));
        }
    }

    /** The readings on lab/bench1/reading so far, as JSON objects. */
    static QList<QJsonObject> readings(const BrokerSubscriber& subscriber)
    {
        QList<QJsonObject> out;
        // A payload that is not valid JSON yields an empty object, which then fails the key
        // checks.
        for (const QByteArray& payload : subscriber.payloads(readingTopic))
            out << QJsonDocument::fromJson(payload).object();
        return out;
    }

    // Master side of the pseudo-terminal: the test writes the meter's bytes here.
    int meter = -1;
    // Slave side: its path in `name` is handed to the window as the COM1 port.
    int device = -1;
};

TEST_F(WindowPublishingTest, ReadingsFromTheMeterLineArriveAsDocumented)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    BrokerSubscriber subscriber(broker.port(), QStringLiteral("lab/#"));
    ASSERT_TRUE(subscriber.waitSubscribed(5000));
    // Receives the slave's path from openpty.
    char name[256] = {};
    ASSERT_EQ(::openpty(&meter, &device, name, nullptr, nullptr), 0);
    // Raw mode on the slave turns off echo and line processing, so the frame bytes reach the
    // window exactly as written.
    termios raw {};
    ::tcgetattr(device, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(device, TCSANOW, &raw);
    // Points the window's COM1 at the pseudo-terminal instead of a real serial port.
    qputenv("BRENMOOR_COM1", QByteArray(name));

    auto w = startWindow();
    publishTo(*w, broker.url());
    w->connection().checksystem->setChecked(true);
    w->recording().RecordSI->setChecked(false);
    w->connection().COMCon->click();
    ASSERT_TRUE(w->COMM2->IsOpen());
    QByteArray line;
    for (const char* digits : { "1000", "1234", "2345", "0456" })
        line += metersim::ModeFrame { .range = 1,
            .digits = QString::fromLatin1(digits),
            .dc = true,
            .autoRange = true }
                    .bytes();
    // All four frames are written in one call, and the test requires that every byte went through.
    ASSERT_EQ(::write(meter, line.constData(), size_t(line.size())), line.size());

    // The first frame only leads the next one in: three rows.
    ASSERT_TRUE(subscriber.waitFor(
        [](const QList<BrokerSubscriber::Message>& m) {
            // Only reading messages are counted; the status message also arrives under lab/#.
            return std::count_if(m.begin(), m.end(), [](const auto& x) { return x.topic == readingTopic; })
                >= 3;
        },
        10000))
        << broker.log().toStdString();
    const QList<QJsonObject> got = readings(subscriber);
    // Four frames give exactly three readings, since the first one only leads the next in.
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(w->recording().T20VDB->rowCount(), 3);
    // Run name of the current log, which each reading must carry.
    const QString run = w->journal().run(w->recordsJournal().currentLog());
    const QStringList texts { "1.234", "2.345", "0.456" };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject& o = got[i];
        // QJsonObject keeps its keys sorted, so this is the full key set in alphabetical order
        // with nothing extra.
        EXPECT_EQ(o.keys(), QStringList({ "acdc", "auto", "no", "run", "text", "time", "unit", "value" }));
        // Readings are numbered from 1 in the order they were logged.
        EXPECT_EQ(o.value("no").toInt(), i + 1);
        EXPECT_EQ(o.value("text").toString(), texts[i]);
        // The number matches the text read as a double, for example "0.456" gives 0.456.
        EXPECT_DOUBLE_EQ(o.value("value").toDouble(), texts[i].toDouble());
        EXPECT_EQ(o.value("unit").toString(), "V");
        EXPECT_EQ(o.value("acdc").toString(), "DC");
        EXPECT_EQ(o.value("auto").toString(), "AUTO");
        EXPECT_EQ(o.value("run").toString(), run);
        EXPECT_TRUE(QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs).isValid());
    }
    // value(0) is empty when no status message arrived, which fails the comparison.
    EXPECT_EQ(subscriber.payloads("lab/bench1/status").value(0), "online");
    EXPECT_FALSE(w->publishingNotice().isShowing()) << w->publishingNotice().text().toStdString();
    PublishingDialog* d = openDialog(*w);
    EXPECT_TRUE(d->status->text().startsWith("Connected to 127.0.0.1:")) << d->status->text().toStdString();
}

TEST_F(WindowPublishingTest, TheDialogChecksTheAddressAsItIsTyped)
{
    auto w = startWindow();
    PublishingDialog* d = openDialog(*w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(d->meterName->placeholderText().isEmpty());
    // With publishing off, OK is usable with the fields empty; once publishing is turned on, an
    // empty address disables it.
    EXPECT_TRUE(d->okButton()->isEnabled()) << "off with nothing typed";
    d->enabled->setChecked(true);
    EXPECT_FALSE(d->okButton()->isEnabled());
    // Each address is paired with a piece of the reason the dialog must show; an empty reason
    // marks an address it must accept.
    const struct {
        const char* url;
        const char* reason; ///< a part of the parser's reason; empty: usable
    } cases[] = {
        { "mqtt://lab:pw@127.0.0.1/lab", "password" },
        { "http://127.0.0.1/lab", "mqtt" },
        { "mqtt://127.0.0.1/lab/+", "must not contain" },
        { "mqtt://127.0.0.1:99999/lab", "port" },
        { "mqtts://lab@broker.example:8883/lab/bench", "" },
    };
    // For each address, OK is enabled only when no reason is expected, and the problem label must
    // contain the expected reason, compared case-insensitively.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        d->broker->setText(QString::fromLatin1(c.url));
        EXPECT_EQ(d->okButton()->isEnabled(), !*c.reason);
        EXPECT_TRUE(d->brokerProblem->text().contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << d->brokerProblem->text().toStdString();
    }
    // A meter name with a '/' is refused even though the address is now usable.
    d->meterName->setText(QStringLiteral("bench/1"));
    EXPECT_FALSE(d->okButton()->isEnabled());
    EXPECT_TRUE(d->brokerProblem->text().contains(QLatin1String("meter name")));
}

TEST_F(WindowPublishingTest, ThePasswordIsKeptApartReadableByTheUserOnly)
{
    // Port 1, and publishing stays off, so nothing in this test ever connects.
    const QString url = QStringLiteral("mqtts://alice@127.0.0.1:1/lab");
    QString passwordPath;
    {
        auto w = startWindow();
        // Read while the window exists; it is checked after the window is gone.
        passwordPath = w->brokerPasswordPath();
        PublishingDialog* d = openDialog(*w);
        d->broker->setText(url); // left off: nothing here connects

        d->caFile->setText(QStringLiteral("/etc/lab/ca.pem"));
        d->password->setText(QStringLiteral("hunter2"));
        EXPECT_TRUE(d->passwordNote->text().contains(passwordPath)) << d->passwordNote->text().toStdString();
        d->okButton()->click();
        // Writes the settings file now, before the window is destroyed at the closing brace and
        // the file is read back.
        w->windowSettings().flush();
    }
    // The password file must sit in the same folder as the settings file.
    EXPECT_EQ(QFileInfo(passwordPath).dir(), QFileInfo(SettingsStore::defaultPath()).dir());
    QFile settings(SettingsStore::defaultPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray kept = settings.readAll();
    EXPECT_TRUE(kept.contains("mqtts://alice@127.0.0.1:1/lab")) << kept.constData();
    EXPECT_FALSE(kept.contains("hunter2"));
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(passwordPath).constData(), &st), 0);
    // The mask 07777 keeps the permission bits along with setuid, setgid and sticky, so only owner
    // read and write may be set.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    QFile password(passwordPath);
    ASSERT_TRUE(password.open(QIODevice::ReadOnly));
    // Stored on its own, followed by a newline.
    EXPECT_EQ(password.readAll(), "hunter2\n");

    // Back at the next start, and gone with Reset Settings.
    auto w = startWindow();
    // Enabled off, the address, an empty meter name and the CA file, the same field order as the
    // initialisers passed in other tests.
    const PublishingChoice expected { false, url, QString(), QStringLiteral("/etc/lab/ca.pem") };
    EXPECT_EQ(w->windowSettings().publishing(), expected);
    EXPECT_EQ(w->publishing().choice(), expected);
    PublishingDialog* d = openDialog(*w);
    EXPECT_EQ(d->password->text(), "hunter2");
    d->reject();
    // Queued before ResetSettings1Click so its confirmation question is answered Yes.
    answer(QMessageBox::Yes);
    w->ResetSettings1Click();
    EXPECT_FALSE(QFile::exists(passwordPath));
    EXPECT_EQ(w->windowSettings().publishing(), PublishingChoice {});
}

TEST_F(WindowPublishingTest, APasswordFileOthersMayReadIsRefused)
{
    // Path derived from the settings path, the same place the window looks for it.
    const QString passwordPath = BrokerPasswordFile::besideSettings(SettingsStore::defaultPath());
    {
        SettingsStore store;
        AppSettings s = store.load(AppSettings {}).settings;
        s.publishing = { true, QStringLiteral("mqtt://alice@127.0.0.1:1/lab"), QStringLiteral("bench1"), {} };
        // save returns an empty string on success.
        ASSERT_TRUE(store.save(s).isEmpty());
        QFile file(passwordPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hunter2\n");
        file.close();
        // Owner read and write plus read for group and others, which is 0644, the mode the notice
        // must quote.
        ASSERT_TRUE(
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    auto w = startWindow();
    ASSERT_TRUE(w->publishingNotice().isShowing());
    const QString text = w->publishingNotice().text();
    EXPECT_TRUE(text.contains(passwordPath)) << text.toStdString();
    EXPECT_TRUE(text.contains("0644")) << text.toStdString();
    EXPECT_FALSE(text.contains("hunter2"));
    // Publishing does not start, so no login is tried with the exposed password.
    EXPECT_FALSE(w->publishing().running()) << "no login is tried with a password others may have read";
    EXPECT_TRUE(asked().empty()) << "a notice, not a box that waits";
}

// The listener accepts connections but never answers, so every connection attempt runs into the
// timeout.
TEST_F(WindowPublishingTest, ABrokerThatNeverAnswersIsToldWhileLoggingGoesOn)
{
    testsupport::SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    auto w = startWindow();
    // A connect timeout of 1000 ms lets the no-answer notice appear well within the three-second
    // loop.
    w->publishing().setTuning([](PublishSettings& s) { s.connectTimeoutMs = 1000; });
    w->connection().checksystem->setChecked(true);
    publishTo(*w, QStringLiteral("mqtt://127.0.0.1:%1/lab").arg(silent.port()));
    ASSERT_TRUE(w->publishing().running());
    // The settings file is written now rather than while the UI thread is measured.
    feed(*w, 0);
    w->windowSettings().flush();
    QCoreApplication::processEvents();

    // A reading every 20 ms for three seconds, each measured on the UI thread.
    testsupport::ThreadWaitMeter meter;
    testsupport::ThreadWaitMeter events;
    QElapsedTimer clock;
    clock.start();
    int fed = 0;
    // About 150 rounds: each feeds one numbered frame, processes events and sleeps for 20 ms.
    while (clock.elapsed() < 3000) {
        meter.measure([&] { feed(*w, 1, ++fed); });
        events.measure([] { QCoreApplication::processEvents(); });
        QTest::qSleep(20);
    }
    // Every frame fed became a row, so logging went on while the broker stayed silent.
    EXPECT_EQ(w->recording().T20VDB->rowCount(), fed);
    // At least one connection was accepted, so the window did try the listener.
    EXPECT_GT(silent.accepted(), 0);
    ASSERT_TRUE(w->publishingNotice().isShowing());
    EXPECT_TRUE(w->publishingNotice().text().contains("did not answer"))
        << w->publishingNotice().text().toStdString();
    // Retries after each timeout must not raise a new notice.
    EXPECT_EQ(w->publishingNotice().timesShown(), 1) << "one notice, not one per retry";
    // No single call may wait longer than 5 ms.
    EXPECT_LT(meter.longestWaitMs(), 5.0) << "longest call " << meter.longestMs() << " ms";
    EXPECT_LT(events.longestWaitMs(), 5.0) << "longest call " << events.longestMs() << " ms";
    EXPECT_TRUE(asked().empty());
}

// Rows of a crashed run that the broker took are not published again when
// they are restored at the next start; those it never took are, once, with
// the run they were logged in, so a consumer keeps telling rows apart by
// run and number.
TEST_F(WindowPublishingTest, RestoredRowsReachTheBrokerOnce)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    BrokerSubscriber subscriber(broker.port(), QStringLiteral("lab/+/reading"));
    ASSERT_TRUE(subscriber.waitSubscribed(5000));
    // Re-reads every payload received so far at each call, so duplicates are counted too.
    const auto count = [&] { return readings(subscriber).size(); };
    QString firstRun;
    {
        auto w = startWindow();
        w->connection().checksystem->setChecked(true);
        publishTo(*w, broker.url());
        // Taken before any row is fed, so rows 1 to 6 belong to this run.
        firstRun = w->journal().run(w->recordsJournal().currentLog());
        feed(*w, 4, 1);
        // Waiting until nothing is in flight ensures that all four were taken before publishing is
        // switched off.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return count() == 4 && w->publishing().status().inFlight == 0; }, 10000))
            << count();
        // Two more while publishing is off: these never reach the broker in this run.
        PublishingDialog* d = openDialog(*w);
        // Switching publishing off through the dialog leaves rows 5 and 6 unsent.
        d->enabled->setChecked(false);
        d->okButton()->click();
        feed(*w, 2, 5);
        // On again at the next start.
        w->windowSettings().setPublishing({ true, broker.url(), QStringLiteral("bench1"), {} });
        w->windowSettings().flush();
        // Four published rows and two unpublished ones are in the table when the window is
        // destroyed without saving.
        ASSERT_EQ(w->recording().T20VDB->rowCount(), 6);
    } // gone without saving, as in a crash

    // The single answer Yes is for the restore question asked at start-up.
    auto w = startWindow({ QMessageBox::Yes });
    // The restore question must be the only question asked.
    ASSERT_EQ(asked().size(), 1u);
    ASSERT_EQ(w->recording().T20VDB->rowCount(), 6);
    ASSERT_TRUE(w->publishing().running());
    feed(*w, 1, 7);
    // Waits for at least seven, so rows sent twice would raise the count above seven rather than
    // hide among the rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() >= 7; }, 10000)) << count();
    QTest::qWait(500); // anything sent twice would be here by now

    const QList<QJsonObject> got = readings(subscriber);
    const QString secondRun = w->journal().run(w->recordsJournal().currentLog());
    // Each reading is labelled with its run and number, for example "first:5" for row 5 of the
    // crashed run; an unknown run gives "?".
    QStringList seen;
    for (const QJsonObject& o : got)
        seen << QStringLiteral("%1:%2")
                    .arg(o.value("run").toString() == firstRun       ? "first"
                            : o.value("run").toString() == secondRun ? "second"
                                                                     : "?")
                    .arg(o.value("no").toInt());
    // Rows 1 to 4 once from the first run, 5 and 6 once after the restore still marked with the
    // first run, and the new row 7 with the second run.
    EXPECT_EQ(
        seen, QStringList({ "first:1", "first:2", "first:3", "first:4", "first:5", "first:6", "second:7" }))
        << "the two the broker never took keep the run they were logged in";
}

} // namespace
