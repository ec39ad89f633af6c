/*
 * Tests saving and opening record files through RecordFiles and SafeFileWriter. The extension of
 * the chosen name picks text, CSV or Paradox output. A save writes a new file and renames it over
 * the target, so a failed or cancelled save leaves the old bytes in place, and only a regular file
 * (or a link to one) is replaced. The RecordFilesWithTable fixture copies the built template into
 * a temporary folder and opens it, and skips when the template was not built. Tests then append
 * sample rows, call save, saveRows or open, and check the bytes, the outcome's fields and the
 * table's unsaved-row count. A scoped FileSizeLimit stands in for a full disk.
 */
#include "records/job_progress.h"
#include "records/paradox_writer.h"
#include "records/record_files.h"
#include "records/records_table.h"
#include "records/safe_file_writer.h"
#include "records/text_export.h"
#include "support/file_size_limit.h"
#include "support/records_fixture.h"
#include "support/test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

using testsupport::FileSizeLimit;

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened reads as an empty array, so a missing file never equals
    // nonempty expected contents.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on even
    // when the file could not be created.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(RecordFileFormat, ExtensionInAnyCaseChoosesTheFormat)
{
    struct Case {
        const char* name;
        RecordFiles::Format format;
    };
    using F = RecordFiles::Format;
    // Only the last suffix counts and its case is ignored. ".xls", an unknown suffix and no suffix
    // all give Text, a ".db" in a folder name does not count, and a bare ".db" name is still
    // Paradox.
    const Case cases[] = {
        { "/home/u/log.xls", F::Text },
        { "/home/u/log.txt", F::Text },
        { "/home/u/log.db", F::Paradox },
        { "/home/u/log.DB", F::Paradox },
        { "/home/u/log.Db", F::Paradox },
        { "/home/u/Rk40vdb.DB", F::Paradox },
        { "/home/u/log", F::Text },
        { "/home/u/log.csv", F::Csv },
        { "/home/u/LOG.CSV", F::Csv },
        { "/home/u/log.csv.txt", F::Text },
        { "/home/u/log.db.txt", F::Text },
        { "/home/u/old.db/log", F::Text },
        { "/home/u/.db", F::Paradox },
        { "log.db", F::Paradox },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordFiles::formatFor(QString::fromUtf8(c.name)), c.format) << c.name;
}

TEST(SafeFileWriter, ReplacesTheWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    // The old file is longer than the replacement, so leftover bytes past "new" would show an
    // overwrite in place instead of a replacement.
    writeFile(path, QByteArray(1000, 'x'));
    ASSERT_TRUE(SafeFileWriter::write(path, "new"));
    EXPECT_EQ(readAll(path), QByteArray("new"));
    // A single entry means no temporary file was left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("log.txt") });
}

TEST(SafeFileWriter, FailureLeavesTheOldFileIntact)
{
    const QByteArray old = "No\tTime\r\nold contents\r\n";

    struct Case {
        const char* name;
        bool readOnlyFolder;
        bool diskFull;
        int size;
    };
    // Small files stay in the write buffer until the end, large ones are
    // written at once: both must fail before the rename.
    for (const Case c :
        { Case { "read-only folder", true, false, 1000 }, Case { "disk full, small", false, true, 1000 },
            Case { "disk full, large", false, true, 64 * 1024 } }) {
        const QByteArray replacement(c.size, 'n');
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.xls"));
        writeFile(path, old);
        if (c.readOnlyFolder) {
            // Removing write permission from the folder stops any new file from being created
            // beside the target.
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
            // If the probe can still be created, folder modes are not enforced for this process.
            // The case is skipped after write permission is restored so that the temporary folder
            // can be deleted.
            if (QFile probe(dir.filePath(QStringLiteral("probe"))); probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                continue; // running with privileges that ignore folder permissions
            }
        }
        QString error;
        {
            // The limit lives only inside this block, so it is lifted again before the file is
            // read back and the folder is cleaned up.
            std::optional<FileSizeLimit> limit;
            if (c.diskFull)
                limit.emplace(old.size() + 8);
            EXPECT_FALSE(SafeFileWriter::write(path, replacement, &error));
        }
        // Write permission comes back before the checks, so a failing EXPECT still leaves a folder
        // that QTemporaryDir can remove.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("log.xls") });
    }
}

using testsupport::SampleRow;

// Tab-separated lines ending in CR LF under a header line. The second row's empty DC/AC field
// still keeps its tab, and its value text is kept with its comma.
const QByteArray kTextOfFirstTwoRows = "No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n"
                                       "1\t14:03:27\tDC\t3.999\tV\tAUTO\r\n"
                                       "2\t14:03:28\t\t1,234\tk*\tMANU\r\n";

class RecordFilesWithTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (!QFile::exists(QDir(testsupport::binDir()).filePath(QStringLiteral("Rk40vdb.DB"))))
            GTEST_SKIP() << "records template not built";
        // The fixture works on a copy of the template in the temporary folder, so saves and opens
        // never touch the built file.
        table.open(testsupport::copyRecordsTemplate(dir.path()));
        ASSERT_TRUE(table.isOpen());
    }

    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    RecordsTable table;
};

TEST_F(RecordFilesWithTable, TextNamesGetTheSameBytesAndReportSuccess)
{
    testsupport::appendRows(table, testsupport::sampleRows().mid(0, 2));
    // "log.xlsx" has an unknown extension and so gets the same text bytes as the named text types.
    for (const char* name : { "log.xls", "log.txt", "log", "log.xlsx" }) {
        SCOPED_TRACE(name);
        const FileOutcome outcome = RecordFiles::save(table, file(name));
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.message, TextExport::successMessage(file(name)));
        EXPECT_EQ(readAll(file(name)), kTextOfFirstTwoRows);
    }
    // After a successful save no row counts as unsaved.
    EXPECT_EQ(table.unsavedRowCount(), 0);
}

// Save writes a new file and renames it over the chosen one: never over a
// device, a FIFO or a folder (as root that turned /dev/full into a file),
// also not through a link. A link to a regular file stays a link.
TEST_F(RecordFilesWithTable, SaveReplacesOnlyARegularFile)
{
    testsupport::appendRows(table, testsupport::sampleRows().mid(0, 2));
    // A null device of the test's own where it may make one; else the
    // system's, which a process that may not make one cannot rename over.
    QString device = file("null-device");
    // Making a device node usually needs privileges; without them the test uses the system's null
    // device, which such a process cannot rename over either.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        device = QStringLiteral("/dev/null");
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("fifo")).constData(), 0600), 0);
    QDir().mkpath(file("folder.txt"));
    const struct {
        const char* target; ///< what the chosen name is, or links to
        const char* says;
    } targets[] = {
        { "device", "it is a character device, not a regular file" },
        { "fifo", "it is a FIFO, not a regular file" },
        { "folder.txt", "it is a folder, not a regular file" },
    };
    for (const auto& t : targets) {
        // "device" is a placeholder name that resolves to whichever null device was chosen above.
        const QString target = QByteArray(t.target) == "device" ? device : file(t.target);
        struct stat before { };
        // The file type is recorded first, so a save that renamed a regular file over the target
        // would show up as a changed type.
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
        // One link name per extension drives the text, Paradox and CSV paths in turn against the
        // same target.
        for (const char* name : { "link.txt", "link.db", "link.csv" }) {
            SCOPED_TRACE(std::string(t.target) + " as " + name);
            QFile::remove(file(name));
            ASSERT_TRUE(QFile::link(target, file(name)));
            EXPECT_FALSE(RecordFiles::save(table, file(name)).ok);
            struct stat after { };
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
            EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "left as it was";
            // The refused save must also leave the link itself in place.
            EXPECT_TRUE(QFileInfo(file(name)).isSymLink());
        }
        QString error;
        // Writing to the target directly returns a message naming the kind of file that was
        // refused.
        EXPECT_FALSE(SafeFileWriter::write(target, "rows", &error));
        EXPECT_EQ(error, QLatin1String(t.says));
    }
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.*.*") }, QDir::Files), QStringList())
        << "no temporary files left";

    // Through a link to a regular file: the file gets the rows, the link stays.
    writeFile(file("real.txt"), "old");
    QFile::remove(file("link.txt"));
    ASSERT_TRUE(QFile::link(file("real.txt"), file("link.txt")));
    // A link to a regular file is accepted: the rows land in the file the link points to, and the
    // link stays a link.
    EXPECT_TRUE(RecordFiles::save(table, file("link.txt")).ok);
    EXPECT_TRUE(QFileInfo(file("link.txt")).isSymLink());
    EXPECT_EQ(readAll(file("real.txt")), kTextOfFirstTwoRows);
}

/** The text file as it was built before saves were streamed: every row's texts in memory, then the bytes. */
QByteArray wholeBufferText(const RecordsTable& table)
{
    // Looks up the table's field index for each column that TextExport names, in TextExport's
    // order.
    QList<int> fields;
    for (const QString& name : TextExport::columnNames())
        fields.append(table.fieldIndex(name));
    QList<QStringList> rows;
    // Every row's display texts are gathered into memory before TextExport::bytes builds the file
    // in one go. This gives a reference for the streamed save to match.
    for (qint64 row = 0; row < table.rowCount(); ++row) {
        QStringList texts;
        for (int field : fields)
            texts.append(table.displayText(row, field));
        rows.append(texts);
    }
    return TextExport::bytes(rows);
}

/** Readings of a long run: times across midnight, both decimal marks, signs, empty fields, every glyph. */
QList<SampleRow> longRun(int count)
{
    const QStringList units { "V", "mV", "k*", "M*", "#", "?", ")", "&", QString::fromUtf8("\u00b5A"), "" };
    QList<SampleRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Gives counts from -4000 to 4000. For example, i = 1 gives 7919 - 4000 = 3919, digits
        // "3919", a "." mark (1 % 3 is nonzero), and the value "3.919".
        const int counts = (i * 7919) % 8001 - 4000;
        const QString digits = QString::number(std::abs(counts)).rightJustified(4, QLatin1Char('0'));
        // Every third row, starting with row 0, uses a comma as the decimal mark.
        const QString mark = i % 3 ? QStringLiteral(".") : QStringLiteral(",");
        const QString value
            = (counts < 0 ? QStringLiteral("-") : QString()) + digits.left(1) + mark + digits.mid(1);
        // "No" skips one number after every 1000 rows (i = 999 gives 1000, i = 1000 gives 1002).
        // The time starts 5 s before midnight and wraps: i = 4 gives 86400348 % 86400000 = 348 ms
        // after midnight.
        rows.append({ i + 1 + i / 1000, QTime::fromMSecsSinceStartOfDay((86395000 + i * 1337) % 86400000),
            i % 4 == 0       ? QString()
                : i % 4 == 1 ? QStringLiteral("AC")
                             : QStringLiteral("DC"),
            i % 97 == 0 ? QString() : value, double(counts), units[i % units.size()],
            i % 5 ? QStringLiteral("AUTO") : QStringLiteral("MANU") });
    }
    return rows;
}

TEST_F(RecordFilesWithTable, StreamedTextEqualsTheWholeBufferBytes)
{
    testsupport::appendRows(table, longRun(200000));
    const QByteArray expected = wholeBufferText(table);
    ASSERT_TRUE(RecordFiles::save(table, file("long.xls")).ok);
    const QByteArray written = readAll(file("long.xls"));
    // Sizes are compared first, and the full comparison goes through EXPECT_TRUE, so a mismatch
    // never prints two multi-megabyte arrays.
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

TEST_F(RecordFilesWithTable, CancelledSaveLeavesTheOldFileAsItWas)
{
    testsupport::appendRows(table, longRun(100000));
    const QByteArray old = "No\tTime\r\nan older file, byte for byte\r\n";
    for (const char* name : { "keep.xls", "keep.db" }) {
        SCOPED_TRACE(name);
        writeFile(file(name), old);
        JobProgress progress;
        // Cancelled halfway, once the first part of the file is on its way to disk.
        progress.setObserver([&progress](qint64 done) {
            if (done >= 50000)
                progress.cancel();
        });
        // saveRows works on a snapshot of the rows and reports progress through the given
        // JobProgress.
        const FileOutcome outcome = RecordFiles::saveRows(table.snapshot(), file(name), &progress);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_FALSE(outcome.ok);
        // A cancel is not a failure to report, so the outcome carries no message.
        EXPECT_TRUE(outcome.message.isEmpty());
        EXPECT_GE(progress.done(), 50000);
        EXPECT_EQ(readAll(file(name)), old);
    }
    // Three files are left: the template copy, keep.xls and keep.db.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "no temporary left behind";
    // A cancelled save marks nothing as saved.
    EXPECT_EQ(table.unsavedRowCount(), 100000);
}

TEST_F(RecordFilesWithTable, EmptyTableSavesTheHeaderLine)
{
    const FileOutcome outcome = RecordFiles::save(table, file("empty.xls"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(readAll(file("empty.xls")), QByteArray("No\tTime\tDC/AC\tValue\tUnit\tAUTO\r\n"));
}

TEST_F(RecordFilesWithTable, FailedSaveKeepsOldFileAndRows)
{
    testsupport::appendRows(table, testsupport::sampleRows());
    const QByteArray old = "an older file that must survive";
    for (const char* name : { "keep.xls", "keep.db" }) {
        SCOPED_TRACE(name);
        writeFile(file(name), old);
        FileOutcome outcome;
        {
            // Only 8 bytes more than the old file are allowed, so both the text save and the
            // Paradox save fail partway.
            FileSizeLimit limit(old.size() + 8);
            outcome = RecordFiles::save(table, file(name));
        }
        EXPECT_FALSE(outcome.ok);
        // The message begins with the designed failure text, and the system's reason may follow
        // it.
        EXPECT_TRUE(outcome.message.startsWith(TextExport::failureMessage(file(name))))
            << outcome.message.toStdString();
        EXPECT_EQ(readAll(file(name)), old);
        // The sample set has five rows; all of them stay, and all still count as unsaved.
        EXPECT_EQ(table.rowCount(), 5);
        EXPECT_EQ(table.unsavedRowCount(), 5);
    }
    // A folder that does not exist fails the same way, with the exact designed text for text files.
    const QString missing = file("no-such-folder/log.xls");
    // Here the whole message must equal the failure text, unlike the size-limit case, where it
    // need only start with it.
    EXPECT_EQ(RecordFiles::save(table, missing).message, TextExport::failureMessage(missing));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3); // template and the two kept files
}

TEST_F(RecordFilesWithTable, ParadoxCopyRoundTripsEveryField)
{
    const QList<SampleRow> rows = testsupport::sampleRows();
    testsupport::appendRows(table, rows);
    const FileOutcome outcome = RecordFiles::save(table, file("copy.db"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.message.isEmpty()) << outcome.message.toStdString();
    // A Paradox save with no warning comes back with an empty message and marks every row saved.
    EXPECT_EQ(table.unsavedRowCount(), 0);

    RecordsTable copy;
    // A separate table reopens the copy, so the fields and rows compared come from the file, not
    // from memory.
    ASSERT_TRUE(RecordFiles::open(copy, file("copy.db")).ok);
    EXPECT_EQ(copy.fields(), table.fields());
    EXPECT_EQ(testsupport::readRows(copy), rows);
}

TEST_F(RecordFilesWithTable, SavingOverTheOpenedTableKeepsOldAndNewRows)
{
    const QList<SampleRow> rows = testsupport::sampleRows();
    testsupport::appendRows(table, rows.mid(0, 2));
    ASSERT_TRUE(RecordFiles::save(table, file("log.db")).ok);
    // The table now holds log.db open, and the next save must replace the very file it has open.
    ASSERT_TRUE(RecordFiles::open(table, file("log.db")).ok);
    testsupport::appendRows(table, rows.mid(2));

    const FileOutcome outcome = RecordFiles::save(table, file("log.db"));
    EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
    ASSERT_TRUE(RecordFiles::open(table, file("log.db")).ok);
    // The reopened file holds the two earlier rows followed by the three appended after reopening.
    EXPECT_EQ(testsupport::readRows(table), rows);
}

TEST_F(RecordFilesWithTable, TableWithTheKeyFieldGetsAPrimaryIndex)
{
    // A table of the same layout led by the field "Not" the index step names.
    const QVector<FieldDef> fields = { { "Not", FieldType::Long, 4 }, { "No", FieldType::Long, 4 },
        { "Time", FieldType::Time, 4 }, { "DC/AC", FieldType::Alpha, 2 }, { "Value", FieldType::Alpha, 10 },
        { "Unit", FieldType::Alpha, 5 }, { "AUTO", FieldType::Alpha, 4 }, { "Nval", FieldType::Number, 8 } };
    const QString keyed = file("keyed.db");
    // The record size passed is 41, the sum of the field sizes listed: 4 + 4 + 4 + 2 + 10 + 5 + 4
    // + 8.
    ParadoxWriter::writeFile(keyed, fields, ParadoxRows(41));

    struct Case {
        const char* name;
        QList<qint64> keys;
        bool indexed;
    };
    for (const Case& c :
        { Case { "unique.db", { 3, 1, 2 }, true }, Case { "repeated.db", { 1, 1, 2 }, false } }) {
        SCOPED_TRACE(c.name);
        const QList<SampleRow> rows = testsupport::sampleRows().mid(0, 3);
        RecordsTable withKeys;
        ASSERT_TRUE(RecordFiles::open(withKeys, keyed).ok);
        for (int i = 0; i < rows.size(); ++i) {
            withKeys.append();
            withKeys.setField(QStringLiteral("Not"), c.keys[i]);
            // Lower-case field names are used here, since field names match without regard to
            // case.
            withKeys.setField(QStringLiteral("no"), rows[i].no);
            withKeys.setField(QStringLiteral("value"), rows[i].value);
            withKeys.post();
        }
        const FileOutcome outcome = RecordFiles::save(withKeys, file(c.name));
        // Either way the copy holds every row; a failed index step is only a warning.
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.message.isEmpty(), c.indexed) << outcome.message.toStdString();
        if (!c.indexed) {
            EXPECT_EQ(outcome.icon, FileOutcome::Icon::Warning);
        }
        RecordsTable reopened;
        ASSERT_TRUE(RecordFiles::open(reopened, file(c.name)).ok);
        EXPECT_EQ(reopened.rowCount(), 3);
        const QStringList beside
            = QDir(dir.path()).entryList({ QString::fromUtf8(c.name).replace(".db", ".*") }, QDir::Files);
        EXPECT_EQ(beside.size() > 1, c.indexed) << beside.join(' ').toStdString();
    }
}

TEST_F(RecordFilesWithTable, PxlibReadsTheParadoxCopy)
{
    const QList<SampleRow> rows = testsupport::sampleRows();
    testsupport::appendRows(table, rows);
    ASSERT_TRUE(RecordFiles::save(table, file("copy.db")).ok);

    // The copy is read back with pxlib, independent of this program's own Paradox reader.
    const testsupport::PxlibTable read = testsupport::readWithPxlib(file("copy.db"));
    ASSERT_TRUE(read.opened);
    ASSERT_EQ(read.rows.size(), rows.size());
    // Finds a column by name regardless of case; -1 means the column is absent.
    const auto column = [&](const char* name) {
        for (int i = 0; i < read.fields.size(); ++i)
            if (read.fields[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    for (const char* name : { "No", "Time", "DC/AC", "Value", "Unit", "AUTO", "Nval" })
        ASSERT_GE(column(name), 0) << name;
    for (int r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        const QVariantList& v = read.rows[r];
        EXPECT_EQ(v[column("No")].toLongLong(), rows[r].no);
        // pxlib gives Time as milliseconds since the start of the day.
        EXPECT_EQ(v[column("Time")].toLongLong(), rows[r].time.msecsSinceStartOfDay());
        EXPECT_EQ(v[column("DC/AC")].toString(), rows[r].acDc);
        EXPECT_EQ(v[column("Value")].toString(), rows[r].value);
        EXPECT_EQ(v[column("Unit")].toString(), rows[r].unit);
        EXPECT_EQ(v[column("AUTO")].toString(), rows[r].autoText);
        EXPECT_EQ(v[column("Nval")].toDouble(), rows[r].nval);
    }
}

TEST_F(RecordFilesWithTable, ReadOnlyFileOpens)
{
    testsupport::appendRows(table, testsupport::sampleRows());
    ASSERT_TRUE(RecordFiles::save(table, file("kept.db")).ok);
    // Every write permission is removed, yet opening only needs to read the file.
    QFile::setPermissions(file("kept.db"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    const FileOutcome outcome = RecordFiles::open(table, file("kept.db"));
    EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_EQ(table.rowCount(), 5);
    EXPECT_EQ(table.unsavedRowCount(), 0);
}

TEST_F(RecordFilesWithTable, UnreadableFilesKeepTheOpenTable)
{
    QStringList files;
    // Every file in the damaged-samples folder is tried, along with a text file named .db, a
    // missing file and a folder.
    for (QDirIterator it(testsupport::dataDir() + QStringLiteral("/paradox/damaged"), QDir::Files);
         it.hasNext();)
        files.append(it.next());
    writeFile(file("text.db"), "No\tTime\r\n1\t14:03:27\r\n");
    files << file("text.db") << file("missing.db") << dir.path();
    testsupport::appendRows(table, testsupport::sampleRows());
    const QString before = table.path();

    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const FileOutcome outcome = RecordFiles::open(table, path);
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.message.isEmpty());
        EXPECT_EQ(outcome.icon, FileOutcome::Icon::Critical);
        // After each failure the previously open table must still be open, with the same path,
        // rows and unsaved count.
        ASSERT_TRUE(table.isOpen());
        EXPECT_EQ(table.path(), before);
        EXPECT_EQ(testsupport::readRows(table), testsupport::sampleRows());
        EXPECT_EQ(table.unsavedRowCount(), 5);
    }
    // The kept table still saves.
    EXPECT_TRUE(RecordFiles::save(table, file("after.xls")).ok);
    EXPECT_TRUE(QFile::exists(file("after.xls")));
}

} // namespace
