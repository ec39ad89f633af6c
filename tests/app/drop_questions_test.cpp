// The questions that drop unsaved rows (Record New, Open, menu Exit, EXIT and
// the close box), in the real message box, while the meter sends 20 frames a
// second: each stands for 3 s, its count follows the rows logged meanwhile,
// and Yes drops exactly the rows the box counted at that moment, and no row
// logged after it.
#include "app/message_asker.h"
#include "link/com_port_driver.h"
#include "records/journal.h"
#include "records/records_journal.h"
#include "records/records_table.h"
#include "support/pty_pair.h"
#include "support/records_fixture.h"
#include "support/scripted_file_dialogs.h"
#include "support/window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using testsupport::PtyPair;
using testsupport::WindowFixture;

/** A mode frame whose four digits read @p value. */
QByteArray frameOf(int value)
{
    return testsupport::modeFrameBytes(
        QStringLiteral("1%1B00A").arg(value % 4000, 4, 10, QLatin1Char('0')).toLatin1());
}

/** Rows of @p log in the journal at @p path in @p state: 0 unsaved, 2 discarded. */
qint64 journalRows(const QString& path, qint64 log, int state)
{
    static int connections = 0;
    const QString name = QStringLiteral("drop-questions-%1").arg(++connections);
    qint64 count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // A row's state is that of the first mark at or after it; rows past the last mark are unsaved.
            q.prepare(QStringLiteral(
                "SELECT COUNT(*) FROM rows r JOIN logs l ON l.id = r.log WHERE l.handle = ? AND"
                " coalesce((SELECT m.state FROM marks m WHERE m.log = r.log AND m.upto >= r.seq"
                " ORDER BY m.upto LIMIT 1), 0) = ?"));
            q.addBindValue(log);
            q.addBindValue(state);
            if (q.exec() && q.next())
                count = q.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

/** The number of records a question names. */
qint64 countIn(const QString& text)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+) record")).match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

/** The message box on screen with a Yes button, if any. */
QMessageBox* openQuestion()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible() && box->button(QMessageBox::Yes))
            return box;
    }
    return nullptr;
}

class DropQuestions : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        provideTemplate();
        ASSERT_TRUE(pty.isValid());
        qputenv("BRENMOOR_COM1", pty.devicePath().toLocal8Bit());
        QObject::connect(&feeder, &QTimer::timeout, [this] { pty.write(frameOf(++sent)); });
    }
    void TearDown() override
    {
        feeder.stop();
        w.reset();
        qunsetenv("BRENMOOR_COM1");
        WindowFixture::TearDown();
    }

    /** A window logging every frame from the pty, started by START so Open stays enabled. */
    void startLogging()
    {
        w = makeWindow();
        // Rows an earlier case kept are offered at start: not wanted here.
        answer(QMessageBox::No);
        QCoreApplication::processEvents();
        w->setMessageAsker(std::make_unique<DialogMessageAsker>());
        w->show();
        w->recording().RecordSI->setChecked(false);
        QObject::connect(w->recording().T20VDB, &RecordsTable::rowsAppended, w.get(),
            [this](qint64 first, qint64 last) { appended += last - first + 1; });
        w->connection().START1->trigger();
        ASSERT_TRUE(w->COMM2->IsOpen());
        feeder.start(50);
    }

    /** Stops the meter and lets what it sent be logged. */
    void stopFeeding()
    {
        feeder.stop();
        QTest::qWait(400);
    }

    PtyPair pty;
    QTimer feeder;
    int sent = 0;
    qint64 appended = 0;
    std::unique_ptr<TFCOMM> w;
};

TEST_F(DropQuestions, YesDropsExactlyTheRowsTheStandingQuestionCounted)
{
    struct Case {
        const char* name;
        std::function<void(TFCOMM&)> command;
        bool exits;
    };
    const Case cases[] = {
        { "Record New", [](TFCOMM& w) { w.recording().New1->trigger(); }, false },
        { "Open", [](TFCOMM& w) { w.files().OpenDataFiles->click(); }, false },
        { "menu Exit", [](TFCOMM& w) { w.connection().Exit1->trigger(); }, true },
        { "EXIT", [](TFCOMM& w) { w.connection().BitBtn1->click(); }, true },
        { "close box", [](TFCOMM& w) { w.close(); }, true },
    };
    // A saved table for Open, holding three rows.
    const QString saved = QDir(folder()).filePath(QStringLiteral("saved.db"));
    {
        RecordsTable table;
        table.open(testsupport::copyRecordsTemplate(folder(), QStringLiteral("source.db")));
        testsupport::appendRows(table, testsupport::sampleRows().mid(0, 3));
        table.copyTo(saved);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent = 0;
        appended = 0;
        startLogging();
        auto dialogs = std::make_unique<testsupport::ScriptedFileDialogs>();
        dialogs->script->openNames.push_back(saved);
        w->setRecordFileDialogs(std::move(dialogs));
        QTest::qWait(1000);
        const qint64 oldLog = w->recordsJournal().currentLog();
        const qint64 rowsBefore = appended;
        ASSERT_GT(rowsBefore, 5);

        // The question stands 3 s while frames arrive, then Yes is clicked.
        QString firstText;
        QString answeredText;
        QTimer::singleShot(200, [&] {
            if (QMessageBox* box = openQuestion())
                firstText = box->text();
        });
        QTimer::singleShot(3000, [&] {
            QMessageBox* box = openQuestion();
            if (!box)
                return;
            answeredText = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        // A box that only informs must not wait for a click: one still
        // waiting 2 s after the answer is clicked away and counted.
        bool heldUp = false;
        QTimer::singleShot(5000, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box && box->isVisible() && box->isModal() && box->button(QMessageBox::Ok)) {
                    heldUp = true;
                    box->button(QMessageBox::Ok)->click();
                }
            }
        });
        c.command(*w);
        QTest::qWait(2100);
        EXPECT_FALSE(heldUp) << "a box held up the command after the answer";
        ASSERT_FALSE(answeredText.isEmpty()) << "no question stood";
        const qint64 shown = countIn(answeredText);
        EXPECT_GE(shown, countIn(firstText) + 40)
            << "the count did not follow the rows logged: " << firstText.toStdString() << " / "
            << answeredText.toStdString();

        const QString journalPath = w->journal().path();
        if (c.exits) {
            EXPECT_EQ(terminated(), 1);
            stopFeeding();
            // The table closed at the answer: every row logged was counted, and dropped.
            EXPECT_EQ(appended, shown);
            EXPECT_EQ(journalRows(journalPath, oldLog, 2), shown);
            EXPECT_EQ(journalRows(journalPath, oldLog, 0), 0);
        } else {
            stopFeeding();
            const qint64 kept = appended - shown;
            EXPECT_GT(kept, 10) << "rows logged after the answer";
            EXPECT_EQ(w->recording().T20VDB->unsavedRowCount(), kept);
            ASSERT_TRUE(w->journal().waitForCommitted());
            EXPECT_EQ(journalRows(journalPath, oldLog, 2), shown);
            EXPECT_EQ(journalRows(journalPath, oldLog, 0), 0);
            const qint64 newLog = w->recordsJournal().currentLog();
            EXPECT_NE(newLog, oldLog);
            EXPECT_EQ(journalRows(journalPath, newLog, 0), kept);
        }
        w.reset();
    }
}

/** A standing drop question in the real box, watching the object name of a source. */
struct StandingQuestion {
    QObject source;
    int count = 3;
    DropQuestion question;

    StandingQuestion()
    {
        question.text = [this] { return QStringLiteral("%1 records will be lost").arg(count); };
        question.watch = [this](std::function<void()> changed) {
            return QObject::connect(&source, &QObject::objectNameChanged, [changed] { changed(); });
        };
    }
};

TEST(DropQuestionBox, NoIsTheDefaultAndTheAnswerOfEscapeAndTheTextFollows)
{
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> act;
        QMessageBox::StandardButton expected;
    };
    const Case cases[] = {
        { "Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, QMessageBox::No },
        { "Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, QMessageBox::No },
        { "Yes clicked", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, QMessageBox::Yes },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandingQuestion standing;
        QString before;
        QString after;
        QAbstractButton* defaultButton = nullptr;
        QAbstractButton* noButton = nullptr;
        QTimer::singleShot(100, [&] {
            QMessageBox* box = openQuestion();
            if (!box)
                return;
            before = box->text();
            defaultButton = box->defaultButton();
            noButton = box->button(QMessageBox::No);
            standing.count = 7;
            standing.source.setObjectName(QStringLiteral("changed"));
            after = box->text();
            c.act(*box);
        });
        DialogMessageAsker asker;
        EXPECT_EQ(asker.askToDrop(nullptr, standing.question), c.expected);
        EXPECT_EQ(before, QStringLiteral("3 records will be lost"));
        EXPECT_EQ(after, QStringLiteral("7 records will be lost"));
        EXPECT_EQ(defaultButton, noButton);
        EXPECT_NE(noButton, nullptr);
    }
}

} // namespace
