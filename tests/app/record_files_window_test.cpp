/*
 * Tests the window's Save, Open and Print against real files, with message boxes and file dialogs
 * scripted. Each test gets a window whose questions are recorded in asked and answered from
 * answers, and whose file dialogs return names queued in dialogs. The window's table is a fresh
 * copy of the records template in a temporary directory. The tests click the window's buttons or
 * trigger its actions, then check the messages raised, the table's path, its rows and its unsaved
 * count. They cover a successful Save and Open, cancelled dialogs, several kinds of bad file, row
 * numbering after an Open, and Print, including running out of memory.
 */
#include "app/tfcomm.h"
#include "records/log_table_layout.h"
#include "records/paradox_writer.h"
#include "records/record_files.h"
#include "records/records_table.h"
#include "records/text_export.h"
#include "session/reading_pipeline.h"
#include "support/records_fixture.h"
#include "support/scripted_asker.h"
#include "support/scripted_file_dialogs.h"
#include "support/test_paths.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>
#include <new>

namespace {

using testsupport::SampleRow;

// Sums the field widths to get one record's size. For the foreign fields below that is Long 4 +
// Alpha 40 = 44. ParadoxRows is built from this size.
int recordSize(const QVector<FieldDef>& fields)
{
    int size = 0;
    for (const FieldDef& f : fields)
        size += f.size;
    return size;
}

class RecordFilesWindow : public ::testing::Test {
protected:
    // Builds the window without a job runner, unlike the progress tests, so Save and Open run
    // through whatever the window does by default.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto scriptedAsker = std::make_unique<testsupport::ScriptedAsker>();
        asked = scriptedAsker->asked;
        answers = scriptedAsker->answers;
        window = std::make_unique<TFCOMM>(BuildVariant::shipped(), std::move(scriptedAsker));
        window->setTerminateHandler([] {});
        auto scriptedDialogs = std::make_unique<testsupport::ScriptedFileDialogs>();
        dialogs = scriptedDialogs->script;
        window->setRecordFileDialogs(std::move(scriptedDialogs));
        // Each test logs into its own copy of the template.
        table().open(testsupport::copyRecordsTemplate(dir.path()));
        ASSERT_TRUE(table().isOpen());
        // Drops anything the window asked while it was set up, so each test counts only its own
        // messages.
        asked->clear();
    }

    RecordsTable& table() { return *window->recording().T20VDB; }
    // Every file name a test uses resolves inside its own temporary directory.
    QString file(const QString& name) const { return dir.filePath(name); }

    void save(const QString& name)
    {
        dialogs->saveNames.push_back(file(name));
        window->files().saveas->click();
    }
    void open(const QString& path)
    {
        dialogs->openNames.push_back(path);
        window->files().OpenDataFiles->click();
    }

    // Numbered 6 and 7, following the five sample rows. The second row has an empty DC/AC field, a
    // negative value and "?" as its unit, so the save and reopen steps also carry these cases.
    QList<SampleRow> laterRows() const
    {
        return { { 6, QTime(9, 15, 0), QStringLiteral("AC"), QStringLiteral("230,1"), 2301,
                     QStringLiteral("V"), QStringLiteral("AUTO") },
            { 7, QTime(9, 15, 1), QString(), QStringLiteral("-1.000"), -1000, QStringLiteral("?"),
                QStringLiteral("MANU") } };
    }

    // Declared before window, so the window and its table are destroyed before the directory is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<TFCOMM> window;
    std::shared_ptr<std::vector<testsupport::ScriptedAsker::Asked>> asked;
    std::shared_ptr<std::deque<QMessageBox::StandardButton>> answers;
    std::shared_ptr<testsupport::ScriptedFileDialogs::Script> dialogs;
};

TEST_F(RecordFilesWindow, ParadoxSaveAndOpenKeepEveryRow)
{
    const QList<SampleRow> rows = testsupport::sampleRows();
    testsupport::appendRows(table(), rows);
    save(QStringLiteral("log.db"));
    EXPECT_TRUE(asked->empty()) << "a Paradox save is silent on success";

    // Rows logged after the save are unsaved again; opening asks before dropping them.
    testsupport::appendRows(table(), laterRows());
    // The answer is queued before the click, since the scripted asker answers the question with
    // the next queued button.
    answers->push_back(QMessageBox::Yes);
    open(file(QStringLiteral("log.db")));
    ASSERT_EQ(asked->size(), 1u);
    EXPECT_EQ(asked->front().icon, QMessageBox::Question);
    EXPECT_TRUE(asked->front().text.startsWith(QStringLiteral("2 record(s) not saved")));
    ASSERT_TRUE(table().isOpen());
    // The opened table holds the five saved rows only. The two rows logged after the save were
    // dropped when the user answered Yes.
    EXPECT_EQ(testsupport::readRows(table()), rows);

    // The next save writes the opened rows and the new ones; the menu item does the same as the button.
    testsupport::appendRows(table(), laterRows());
    dialogs->saveNames.push_back(file(QStringLiteral("again.db")));
    // Triggers the menu action instead of the button. After this save all 7 rows are saved, which
    // is why the Open below raises no question and asked still counts 1.
    window->recording().Save1->trigger();
    open(file(QStringLiteral("again.db")));
    EXPECT_EQ(testsupport::readRows(table()), rows + laterRows());
    EXPECT_EQ(asked->size(), 1u);
}

TEST_F(RecordFilesWindow, OpenKeepsTheRowsWhenTheUserSaysNo)
{
    testsupport::appendRows(table(), testsupport::sampleRows());
    save(QStringLiteral("kept.db"));
    testsupport::appendRows(table(), laterRows());
    const QString before = table().path();

    // Answering No keeps the current table: its path stays the same and it still holds 5 saved
    // rows plus 2 unsaved ones.
    answers->push_back(QMessageBox::No);
    open(file(QStringLiteral("kept.db")));
    EXPECT_EQ(asked->size(), 1u);
    EXPECT_EQ(table().path(), before);
    EXPECT_EQ(table().rowCount(), 7);
}

// Readings logged into an opened table number on after its largest number,
// wherever that row stands, so a saved file never holds a number twice.
TEST_F(RecordFilesWindow, RowsLoggedAfterOpenNumberOnAfterTheOpenedTable)
{
    struct Case {
        const char* name;
        QList<qint64> numbers; ///< of the table that is opened, in its order
        qint64 next;
    };
    QList<qint64> twentySeven;
    for (qint64 n = 1; n <= 27; ++n)
        twentySeven << n;
    // 27 rows in order continue at 28, rows 3, 40 and 12 continue at 41 after their largest, and
    // an empty table starts at 1.
    const Case cases[] = {
        { "27 rows", twentySeven, 28 },
        { "largest not last", { 3, 40, 12 }, 41 },
        { "empty table", {}, 1 },
    };
    // Turns checksystem on and RecordSI off, then feeds the framer the same frame count times. The
    // checks below expect each frame to log one row.
    const auto logReadings = [this](int count) {
        window->connection().checksystem->setChecked(true);
        window->recording().RecordSI->setChecked(false);
        for (int i = 0; i < count; ++i)
            window->framer().H40VRData(testsupport::modeFrameBytes("11234B00A"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordsTable source;
        // The source table is filled from its own template copy, copied out to opened.db and then
        // closed, so the window opens a file no other table holds.
        source.open(testsupport::copyRecordsTemplate(dir.path(), QStringLiteral("source.DB")));
        QList<SampleRow> rows;
        for (qint64 n : c.numbers)
            rows << SampleRow { n, QTime(9, 0, 0), QStringLiteral("DC"), QStringLiteral("1,000"), 1000,
                QStringLiteral("V"), QStringLiteral("AUTO") };
        testsupport::appendRows(source, rows);
        const QString opened = file(QStringLiteral("opened.db"));
        source.copyTo(opened);
        source.close();

        logReadings(5); // the window's own count runs ahead of the opened table's
        // Yes answers the question about the five readings just logged and still unsaved.
        answers->push_back(QMessageBox::Yes);
        open(opened);
        ASSERT_EQ(table().path(), opened);
        logReadings(2);
        const QList<SampleRow> now = testsupport::readRows(table());
        ASSERT_EQ(now.size(), c.numbers.size() + 2);
        // The two newest rows must carry c.next and c.next + 1, e.g. 41 and 42 for the table whose
        // largest number 40 is not its last row.
        EXPECT_EQ(now[now.size() - 2].no, c.next);
        EXPECT_EQ(now.last().no, c.next + 1);
        // Moving the window to a fresh template copy means the next case's copyTo writes opened.db
        // while the window's table is on another file.
        table().open(testsupport::copyRecordsTemplate(dir.path(), QStringLiteral("fresh.DB")));
    }
}

// No names are queued, so both scripted dialogs come back cancelled. The counts show each dialog
// was still shown once, and all 5 rows stay unsaved.
TEST_F(RecordFilesWindow, CancelledDialogsChangeNothing)
{
    testsupport::appendRows(table(), testsupport::sampleRows());
    window->files().saveas->click();
    window->files().OpenDataFiles->click();
    EXPECT_EQ(dialogs->saveAsked, 1);
    EXPECT_EQ(dialogs->openAsked, 1);
    EXPECT_TRUE(asked->empty());
    EXPECT_EQ(table().unsavedRowCount(), 5);
}

// A text save confirms success with an information message. The file is one tab-separated header
// line and one row, each ending in CRLF.
TEST_F(RecordFilesWindow, TextSaveReportsSuccess)
{
    testsupport::appendRows(table(), testsupport::sampleRows().mid(0, 1));
    save(QStringLiteral("log.xls"));
    ASSERT_EQ(asked->size(), 1u);
    EXPECT_EQ(asked->front().icon, QMessageBox::Information);
    EXPECT_EQ(asked->front().text, TextExport::successMessage(file(QStringLiteral("log.xls"))));
    QFile saved(file(QStringLiteral("log.xls")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(),
        QByteArray("No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n1\t14:03:27\tDC\t3.999\tV\tAUTO\r\n"));
}

TEST_F(RecordFilesWindow, ReadOnlyFileOpens)
{
    testsupport::appendRows(table(), testsupport::sampleRows());
    save(QStringLiteral("readonly.db"));
    // Leaves the file readable but not writable by its owner or group. The Open must still succeed
    // without any message, and it asks nothing because all 5 rows had just been saved.
    QFile::setPermissions(file(QStringLiteral("readonly.db")), QFile::ReadOwner | QFile::ReadGroup);
    open(file(QStringLiteral("readonly.db")));
    EXPECT_TRUE(asked->empty());
    ASSERT_TRUE(table().isOpen());
    EXPECT_EQ(table().rowCount(), 5);
}

// A file that fails to open leaves the table, its rows and its unsaved count
// exactly as they were, and logging goes on into it.
TEST_F(RecordFilesWindow, FailedOpenKeepsTheTableAndItsRows)
{
    // 5 rows are saved to good.db and 2 more logged, so the table has 2 unsaved rows that every
    // failed Open below must keep.
    testsupport::appendRows(table(), testsupport::sampleRows());
    save(QStringLiteral("good.db"));
    testsupport::appendRows(table(), laterRows());
    const QString before = table().path();
    const QList<SampleRow> rows = testsupport::readRows(table());

    struct Case {
        QString path;
        const char* startsWith;
    };
    // Every file in the damaged directory except the password-protected one expects the damage
    // message. Then come a text file named .DB, the password-protected table, and a file that does
    // not exist, whose message begins "Table '".
    QList<Case> cases;
    for (QDirIterator it(testsupport::dataDir() + QStringLiteral("/paradox/damaged"), QDir::Files);
         it.hasNext();) {
        const QString path = it.next();
        if (!path.endsWith(QStringLiteral("password_protected.db")))
            cases.append({ path, "The file is damaged or is not a records table." });
    }
    QFile text(file(QStringLiteral("text.DB")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("No\tTime\r\n");
    text.close();
    cases.append({ text.fileName(), "The file is damaged or is not a records table." });
    cases.append({ testsupport::dataDir() + QStringLiteral("/paradox/damaged/password_protected.db"),
        "The table is password protected" });
    cases.append({ file(QStringLiteral("missing.DB")), "Table '" });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        asked->clear();
        open(c.path);
        // Exactly one Critical message, although 2 rows are unsaved, shows that the file is
        // checked before the question about unsaved rows is asked.
        ASSERT_EQ(asked->size(), 1u) << "one message, no question about unsaved rows";
        EXPECT_EQ(asked->front().icon, QMessageBox::Critical);
        EXPECT_TRUE(asked->front().text.startsWith(QLatin1String(c.startsWith)))
            << asked->front().text.toStdString();
        ASSERT_TRUE(table().isOpen());
        EXPECT_EQ(table().path(), before);
        EXPECT_EQ(testsupport::readRows(table()), rows);
        EXPECT_EQ(table().unsavedRowCount(), 2);
    }

    // A reading after the failed Open is logged into the same table.
    asked->clear();
    // Logs one reading the same way logReadings does in the numbering test, giving rows.size() + 1
    // = 8 rows.
    window->connection().checksystem->setChecked(true);
    window->recording().RecordSI->setChecked(false);
    window->framer().H40VRData(testsupport::modeFrameBytes("11234B00A"));
    EXPECT_EQ(table().rowCount(), rows.size() + 1);
    EXPECT_FALSE(window->readingNotice().isShowing());

    // A valid file afterwards opens after the question about the unsaved rows.
    answers->push_back(QMessageBox::Yes);
    // good.db still holds the five sample rows saved at the start, and the one question is the
    // usual one about unsaved rows.
    open(file(QStringLiteral("good.db")));
    EXPECT_EQ(asked->size(), 1u);
    EXPECT_EQ(testsupport::readRows(table()), testsupport::sampleRows());
}

// "Password protected" only for an intact table that says so; a corrupt word is damage.
TEST_F(RecordFilesWindow, PasswordIsNamedOnlyForIntactEncryptedTables)
{
    QFile seed(testsupport::dataDir() + QStringLiteral("/paradox/log60.db"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const QByteArray good = seed.readAll();
    // Returns a copy of the good table with value written into the four bytes from at, lowest byte
    // first. For example 0x12345678 becomes bytes 78 56 34 12.
    auto patched = [&](int at, quint32 value) {
        QByteArray b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        bool password;
    };
    QByteArray headerNoise = patched(0x25, 0x12345678);
    headerNoise[0x21] = char(0xEE); // and a field count that cannot be
    // Only the case that sets the second word expects the password message. The case with empty
    // bytes uses the damaged random_header.db shipped with the tests rather than writing case.db.
    const Case cases[] = {
        { "second word set", patched(0x5C, 0x12345678), true },
        { "first word corrupt", patched(0x25, 0x12345678), false },
        { "first word corrupt, header noisy", headerNoise, false },
        { "random header", QByteArray(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = testsupport::dataDir() + QStringLiteral("/paradox/damaged/random_header.db");
        if (!c.bytes.isEmpty()) {
            path = file(QStringLiteral("case.db"));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(c.bytes);
        }
        asked->clear();
        open(path);
        ASSERT_EQ(asked->size(), 1u);
        const QString& text = asked->front().text;
        // Each message must be exactly one of the two kinds: it names a password, or it starts
        // with the damage sentence.
        EXPECT_EQ(text.contains(QLatin1String("password"), Qt::CaseInsensitive), c.password)
            << text.toStdString();
        EXPECT_EQ(text.startsWith(RecordFiles::damagedSentence()), !c.password) << text.toStdString();
    }
}

// Open takes only tables the log can write into: one message names every field that differs.
TEST_F(RecordFilesWindow, OpenRefusesTablesWithOtherFields)
{
    // One unsaved row is logged first, so the later accepted Open has exactly one question to ask.
    testsupport::appendRows(table(), testsupport::sampleRows().mid(0, 1));
    const qint64 rowsBefore = table().rowCount();
    const QVector<FieldDef> good = logTableFields();
    // Returns the log's fields with every field called name replaced by replacement.
    auto with = [&](const char* name, FieldDef replacement) {
        QVector<FieldDef> fields = good;
        for (FieldDef& f : fields)
            if (f.name == QLatin1String(name))
                f = replacement;
        return fields;
    };
    struct Case {
        const char* name;
        QVector<FieldDef> fields;
        QStringList named; ///< field names the message must give
    };
    const QVector<FieldDef> foreign { { QStringLiteral("Id"), FieldType::Long, 4 },
        { QStringLiteral("Comment"), FieldType::Alpha, 40 } };
    const Case cases[] = {
        { "other field names", foreign, { "No", "Time", "DC/AC", "Value", "Unit", "AUTO", "Nval" } },
        { "Time as 4-byte text", with("Time", { QStringLiteral("Time"), FieldType::Alpha, 4 }), { "Time" } },
        { "Value too short", with("Value", { QStringLiteral("Value"), FieldType::Alpha, 4 }), { "Value" } },
        { "Nval as long", with("Nval", { QStringLiteral("Nval"), FieldType::Long, 4 }), { "Nval" } },
        { "unknown field type", with("Unit", { QStringLiteral("Unit"), FieldType::Bytes, 8 }), { "Unit" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("other.db"));
        // The table is rewritten to the same other.db for each case, with rows of the width its
        // own fields give.
        ParadoxWriter::writeFile(path, c.fields, ParadoxRows(recordSize(c.fields)));
        asked->clear();
        open(path);
        ASSERT_EQ(asked->size(), 1u);
        const QString& text = asked->front().text;
        EXPECT_EQ(asked->front().icon, QMessageBox::Critical);
        EXPECT_TRUE(text.startsWith(QLatin1String("The file is not a records table"))) << text.toStdString();
        // Matching the name in quotes means the message must quote each log field exactly when
        // that field is listed in c.named, and no other.
        for (const FieldDef& f : good)
            EXPECT_EQ(text.contains(QLatin1Char('"') + f.name + QLatin1Char('"')), c.named.contains(f.name))
                << f.name.toStdString() << " in " << text.toStdString();
        EXPECT_EQ(table().rowCount(), rowsBefore);
    }

    // Same fields in another case, in another order, with a wider text and one field more: accepted.
    QVector<FieldDef> roomier = good;
    std::reverse(roomier.begin(), roomier.end());
    for (FieldDef& f : roomier) {
        f.name = f.name.toLower();
        if (f.type == FieldType::Alpha)
            f.size += 6;
    }
    roomier.append({ QStringLiteral("Note"), FieldType::Alpha, 20 });
    const QString path = file(QStringLiteral("roomy.db"));
    ParadoxWriter::writeFile(path, roomier, ParadoxRows(recordSize(roomier)));
    asked->clear();
    answers->push_back(QMessageBox::Yes);
    open(path);
    ASSERT_EQ(asked->size(), 1u) << "only the question about the unsaved row";
    EXPECT_EQ(asked->front().icon, QMessageBox::Question);
    EXPECT_EQ(table().path(), path);
}

TEST_F(RecordFilesWindow, PrintPreviewsAllRowsOrSaysThereIsNothing)
{
    // On an empty table Print only says there is nothing to print and opens no preview.
    window->files().BtPrint->click();
    ASSERT_EQ(asked->size(), 1u);
    EXPECT_EQ(asked->front().text, QStringLiteral("There are no records to print."));
    EXPECT_TRUE(dialogs->previewedPageCounts.isEmpty());

    QList<SampleRow> rows;
    for (int i = 1; i <= 200; ++i)
        rows.append({ i, QTime(10, 0, 0).addSecs(i), QStringLiteral("DC"), QStringLiteral("1.000"), 1000,
            QStringLiteral("V"), QStringLiteral("AUTO") });
    testsupport::appendRows(table(), rows);
    window->files().BtPrint->click();
    // 200 rows give one preview of 6 pages.
    EXPECT_EQ(dialogs->previewedPageCounts, QList<int> { 6 });

    // Running out of memory while the report is shown or printed says so
    // and leaves the records as they were.
    asked->clear();
    // The hook reads the texts of the last row, then throws as if memory ran out while the report
    // was shown.
    dialogs->whilePreviewing = [](const ReportPainter& report) {
        report.rowTexts(report.rowCount() - 1);
        throw std::bad_alloc();
    };
    window->files().BtPrint->click();
    ASSERT_EQ(asked->size(), 1u);
    EXPECT_EQ(asked->front().icon, QMessageBox::Critical);
    EXPECT_TRUE(asked->front().text.contains(QLatin1String("not enough memory")))
        << asked->front().text.toStdString();
    EXPECT_EQ(testsupport::readRows(table()), rows);
    EXPECT_EQ(table().unsavedRowCount(), 200);
    dialogs->whilePreviewing = nullptr;
    window->files().BtPrint->click();
    // Three entries show that the preview which threw was still recorded, and that the next Print
    // previews the same 6 pages again.
    EXPECT_EQ(dialogs->previewedPageCounts, (QList<int> { 6, 6, 6 }));
}

} // namespace
