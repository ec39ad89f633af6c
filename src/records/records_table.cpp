/*
 * Keeps the open records table in memory as fixed-size byte records under a file lock. Opening
 * goes through load, which reads and checks a file without touching the open table, then
 * replaceWith, which swaps it in. A row is built by append, then setStamp and setField calls into
 * one pending record, then post; a failed field assignment cancels that row. savedRows and the
 * generation counter track which rows a file holds and whether a snapshot still matches the table.
 */
#include "records/records_table.h"

#include "records/paradox_assign.h"
#include "records/paradox_file_lock.h"
#include "records/paradox_primary_index.h"
#include "records/paradox_reader.h"
#include "records/paradox_value.h"
#include "records/paradox_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <sys/stat.h>

namespace {

const QString kTemplateName = QStringLiteral("Rk40vdb.DB");

/** The installed data folder, found from the executable's folder. */
QString installedDataFolder()
{
    // The build-time relative path is appended to the executable's folder and cleanPath resolves
    // any "..", so the result does not depend on the working directory.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
        + QStringLiteral(BRENMOOR_DATA_DIR_FROM_BIN));
}

[[noreturn]] void failClosed()
{
    throw TableStoreError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

/** Whether @p path names the file open in @p file (not one renamed over it since). */
bool sameFile(const QFile& file, const QString& path)
{
    // Compares the device and inode of the open handle with those of the path; a failed stat on
    // either side counts as a different file.
    struct stat open { };
    struct stat named { };
    return ::fstat(file.handle(), &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0
        && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

/**
 * The long time format of the program's locale without the time zone, e.g.
 * "HH:mm:ss" or "h:mm:ss AP". That locale is the system's unless the
 * program has set another as its default.
 */
QString longTimeFormat()
{
    // Removes every 't' (the time zone) and trims, so "HH:mm:ss t" becomes "HH:mm:ss".
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

} // namespace

// The lock doubles as the open flag that isOpen checks; pending holds one record's bytes, as many
// as all field sizes together, which post copies into rows; savedRows counts the leading rows a
// file already holds.
struct RecordsTable::State {
    QString path;
    std::unique_ptr<ParadoxFileLock> lock;
    QVector<FieldDef> fields;
    QVector<int> offsets;
    ParadoxRows rows;
    QByteArray pending;
    QDateTime pendingStamp;
    RowStamps stamps;
    bool appending = false;
    qint64 savedRows = 0;
    QString timeFormat = longTimeFormat();
    // Counts every open, close and emptying, so a snapshot tells whether its rows are still the table's.
    quint64 generation = 0;
};

RecordsTable::RecordsTable(QObject* parent)
    : QObject(parent)
    , d_(std::make_unique<State>())
{
}

RecordsTable::~RecordsTable() = default;

struct RecordsTable::Loaded::Data {
    QString path;
    std::unique_ptr<ParadoxFileLock> lock;
    bool sameLock = false; ///< read through the lock the table already holds
    ParadoxTable table;
};

RecordsTable::Loaded::Loaded()
    : d_(std::make_unique<Data>())
{
}
RecordsTable::Loaded::Loaded(Loaded&&) noexcept = default;
RecordsTable::Loaded& RecordsTable::Loaded::operator=(Loaded&&) noexcept = default;
RecordsTable::Loaded::~Loaded() = default;

QString RecordsTable::Loaded::path() const
{
    return d_->path;
}
const QVector<FieldDef>& RecordsTable::Loaded::fields() const
{
    return d_->table.header.fields;
}
qint64 RecordsTable::Loaded::rowCount() const
{
    return d_->table.rows.count();
}

// Takes the first field named "No" in any case, summing earlier sizes for its offset. A missing
// field, or one not Short, Long or AutoInc, gives 0; empty cells are skipped, and since the
// maximum starts at 0, a table of only negative numbers also gives 0.
qint64 RecordsTable::Loaded::largestNumber() const
{
    const QVector<FieldDef>& fields = d_->table.header.fields;
    int offset = 0;
    const FieldDef* number = nullptr;
    for (const FieldDef& f : fields) {
        if (f.name.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0) {
            number = &f;
            break;
        }
        offset += f.size;
    }
    if (!number
        || (number->type != FieldType::Short && number->type != FieldType::Long
            && number->type != FieldType::AutoInc))
        return 0;
    const ParadoxRows& rows = d_->table.rows;
    qint64 largest = 0;
    for (qint64 i = 0; i < rows.count(); ++i)
        if (const auto v = ParadoxValue::readInt(rows.row(i) + offset, number->size))
            largest = std::max(largest, *v);
    return largest;
}

RecordsTable::Loaded RecordsTable::load(
    const QString& path, Access access, const ParadoxReader::Options& options) const
{
    Loaded loaded;
    loaded.d_->path = path;
    // The table open here holds its file's lock: read that file again through it.
    loaded.d_->sameLock = isOpen() && sameFile(d_->lock->file(), path);
    QFile* file = nullptr;
    if (loaded.d_->sameLock) {
        file = &d_->lock->file();
    } else {
        // Any access other than Exclusive takes a shared lock.
        loaded.d_->lock = std::make_unique<ParadoxFileLock>(path,
            access == Access::Exclusive ? ParadoxFileLock::Mode::Exclusive : ParadoxFileLock::Mode::Shared);
        file = &loaded.d_->lock->file();
    }
    ParadoxReader::Options checked = options;
    // Wraps the caller's header check so that the row limit is tested ahead of it.
    checked.checkHeader = [&](const ParadoxHeader& header) {
        // Refused before a single row is read: such a table would not fit the grid.
        if (header.recordCount > maxRows)
            throw ParadoxReader::Refused { TableStoreError(
                QStringLiteral("Cannot open table '%1': it holds %L2 records, and this program shows at "
                               "most %L3 records in a table.")
                    .arg(path)
                    .arg(header.recordCount)
                    .arg(maxRows)) };
        if (options.checkHeader)
            options.checkHeader(header);
    };
    try {
        // The file may be the open table's own handle, read before, so reading restarts from its
        // beginning.
        file->seek(0);
        loaded.d_->table = ParadoxReader::read(*file, checked);
    } catch (const ParadoxReader::Refused& refused) {
        throw refused.error;
    } catch (const TableStoreError& e) {
        const auto kind = e.kind() == TableStoreError::Kind::Encrypted ? TableStoreError::Kind::Encrypted
                                                                       : TableStoreError::Kind::Damaged;
        throw TableStoreError(QStringLiteral("Cannot open table '%1': %2").arg(path, e.message()), kind);
    }
    return loaded;
}

void RecordsTable::replaceWith(Loaded&& loaded)
{
    // Everything that allocates is done first, so running out of memory
    // here leaves the open table as it was.
    auto empty = std::make_unique<Loaded::Data>();
    QVector<int> offsets;
    int offset = 0;
    for (const FieldDef& f : loaded.d_->table.header.fields) {
        offsets.append(offset);
        offset += f.size;
    }
    QByteArray pending(offset, '\0');
    QString path = loaded.d_->path;

    // The loaded object is left holding an empty Data, so destroying it later frees only that
    // empty state.
    std::unique_ptr<Loaded::Data> in = std::exchange(loaded.d_, std::move(empty));
    // With sameLock the loaded data holds no lock, and the table keeps the one it has.
    if (!in->sameLock)
        d_->lock = std::move(in->lock); // releases the lock of the table open before
    d_->path = std::move(path);
    d_->fields = std::move(in->table.header.fields);
    d_->offsets = std::move(offsets);
    d_->rows = std::move(in->table.rows);
    d_->pending = std::move(pending);
    d_->stamps.clear();
    d_->appending = false;
    // The file's rows count as saved; the stamps were cleared because rows read from a file get
    // none.
    d_->savedRows = d_->rows.count();
    // Raising the generation makes markSaved ignore snapshots taken of the table before.
    ++d_->generation;
    emit tableReset();
}

bool RecordsTable::open(const QString& path, Access access)
{
    // Any failure is thrown from load before the table changes, so the result is always true.
    replaceWith(load(path, access));
    return true;
}

void RecordsTable::close()
{
    // Resetting the lock releases the file and makes isOpen false.
    d_->lock.reset();
    d_->path.clear();
    d_->fields.clear();
    d_->offsets.clear();
    d_->rows.clear();
    d_->stamps.clear();
    d_->appending = false;
    d_->savedRows = 0;
    ++d_->generation;
    emit tableReset();
}

bool RecordsTable::isOpen() const
{
    return d_->lock != nullptr;
}
QString RecordsTable::path() const
{
    return d_->path;
}
const QVector<FieldDef>& RecordsTable::fields() const
{
    return d_->fields;
}

int RecordsTable::fieldIndex(const QString& name) const
{
    for (int i = 0; i < d_->fields.size(); ++i)
        if (d_->fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RecordsTable::append()
{
    if (!isOpen())
        failClosed();
    // The row limit is checked before a row starts, so a full table refuses at append and not at
    // post.
    if (d_->rows.count() >= maxRows)
        throw TableStoreError(
            QStringLiteral("The records table is full: it holds at most %L1 records.").arg(maxRows));
    // Cleared so fields left unset hold zero bytes and not the previous row's values; the stamp
    // goes back to a null date-time.
    d_->pending.fill('\0');
    d_->pendingStamp = {};
    d_->appending = true;
}

void RecordsTable::setStamp(const QDateTime& stamp)
{
    if (!isOpen())
        failClosed();
    if (!d_->appending)
        throw TableStoreError(QStringLiteral("Dataset not in edit or insert mode"));
    d_->pendingStamp = stamp;
}

std::pair<const FieldDef*, char*> RecordsTable::pendingField(const QString& name)
{
    if (!isOpen())
        failClosed();
    if (!d_->appending)
        throw TableStoreError(QStringLiteral("Dataset not in edit or insert mode"));
    // An unknown field cancels the pending row as well as throwing, so a later post adds nothing.
    const int index = fieldIndex(name);
    if (index < 0) {
        d_->appending = false;
        throw TableStoreError(QStringLiteral("Field '%1' not found").arg(name));
    }
    return { &d_->fields[index], d_->pending.data() + d_->offsets[index] };
}

void RecordsTable::setField(const QString& name, const QString& value)
{
    const auto [field, p] = pendingField(name);
    // A value the field cannot take cancels the row and rethrows; the other setField overloads do
    // the same.
    try {
        ParadoxAssign::fromText(*field, p, value, d_->timeFormat);
    } catch (const TableStoreError&) {
        d_->appending = false;
        throw;
    }
}

void RecordsTable::setField(const QString& name, qint64 value)
{
    const auto [field, p] = pendingField(name);
    try {
        ParadoxAssign::fromInt(*field, p, value);
    } catch (const TableStoreError&) {
        d_->appending = false;
        throw;
    }
}

void RecordsTable::setField(const QString& name, double value)
{
    const auto [field, p] = pendingField(name);
    try {
        ParadoxAssign::fromDouble(*field, p, value);
    } catch (const TableStoreError&) {
        d_->appending = false;
        throw;
    }
}

void RecordsTable::setField(const QString& name, QTime value)
{
    const auto [field, p] = pendingField(name);
    try {
        ParadoxAssign::fromTime(*field, p, value, d_->timeFormat);
    } catch (const TableStoreError&) {
        d_->appending = false;
        throw;
    }
}

void RecordsTable::post()
{
    if (!isOpen())
        failClosed();
    // With no row being appended, including one cancelled by a failed setField, post does nothing.
    if (!d_->appending)
        return;
    d_->rows.append(d_->pending.constData());
    d_->appending = false;
    const qint64 row = d_->rows.count() - 1;
    // A row posted without setStamp gets the null date-time that append left.
    d_->stamps.set(row, d_->pendingStamp);
    emit rowsAppended(row, row);
}

qint64 RecordsTable::rowCount() const
{
    return d_->rows.count();
}
bool RecordsTable::isEmpty() const
{
    return d_->rows.count() == 0;
}

void RecordsTable::emptyTable()
{
    if (!isOpen())
        failClosed();
    // Fields, path and lock stay, so the table remains open; savedRows restarts at 0 and earlier
    // snapshots no longer match.
    d_->rows.clear();
    d_->stamps.clear();
    d_->appending = false;
    d_->savedRows = 0;
    ++d_->generation;
    emit tableReset();
}

QString RecordsTable::timeFormat() const
{
    return d_->timeFormat;
}

QString RecordsTable::displayText(qint64 row, int field) const
{
    if (row < 0 || row >= d_->rows.count() || field < 0 || field >= d_->fields.size())
        return {};
    return ParadoxValue::toDisplay(d_->fields[field], d_->rows.row(row) + d_->offsets[field], d_->timeFormat);
}

QVariant RecordsTable::value(qint64 row, int field) const
{
    if (row < 0 || row >= d_->rows.count() || field < 0 || field >= d_->fields.size())
        return {};
    return ParadoxValue::toVariant(d_->fields[field], d_->rows.row(row) + d_->offsets[field]);
}

void RecordsTable::copyTo(const QString& path) const
{
    if (!isOpen())
        failClosed();
    // Writes the stored rows only; a row still pending is left out.
    ParadoxWriter::writeFile(path, d_->fields, d_->rows);
}

qint64 RecordsTable::unsavedRowCount() const
{
    // Example: 120 rows of which a file held the first 100 gives 20.
    return d_->rows.count() - d_->savedRows;
}
void RecordsTable::markSaved()
{
    d_->savedRows = d_->rows.count();
}

QString RecordsTable::templateName()
{
    return kTemplateName;
}

QStringList RecordsTable::templateFolders()
{
    QStringList folders;
    // Search order is the current folder, the executable's, then the installed data folder; each
    // is made absolute and cleaned, and a folder reached twice is listed once.
    for (const QString& dir :
        { QDir::currentPath(), QCoreApplication::applicationDirPath(), installedDataFolder() }) {
        const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
        if (!folders.contains(clean))
            folders.append(clean);
    }
    return folders;
}

void RecordsTable::markSaved(const RecordsSnapshot& saved)
{
    // Only a snapshot of the current generation counts, and the maximum keeps an older, shorter
    // snapshot from lowering the mark. Example: savedRows 10, a 15-row snapshot saved while the
    // table grew to 20 gives savedRows 15 and 5 unsaved; after emptyTable the generation differs
    // and the call does nothing.
    if (isOpen() && saved.generation() == d_->generation)
        d_->savedRows = qMax(d_->savedRows, saved.rowCount());
}

RecordsSnapshot RecordsTable::snapshot() const
{
    if (!isOpen())
        failClosed();
    // Fails on a closed table, as the row operations do.
    return RecordsSnapshot(d_->fields, d_->rows.snapshot(), d_->timeFormat, d_->generation, d_->stamps);
}

QString RecordsTable::findTemplate()
{
    // The first folder holding a regular file of that exact name wins; empty when none does.
    for (const QString& dir : templateFolders()) {
        const QFileInfo info(QDir(dir).filePath(kTemplateName));
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return {};
}

void RecordsTable::openTemplate()
{
    const QString path = findTemplate();
    if (path.isEmpty()) {
        // The message lists every folder searched, in search order and native separators, one to a
        // line.
        QStringList shown;
        for (const QString& dir : templateFolders())
            shown.append(QDir::toNativeSeparators(dir));
        throw TableStoreError(QStringLiteral("Table '%1' does not exist in any of the folders searched:\n%2")
                                  .arg(kTemplateName, shown.join(QLatin1Char('\n'))));
    }
    open(path, Access::SharedRead);
}

bool RecordsTable::addPrimaryIndex(const QString& path, const QString& fieldName)
{
    // Takes its own lock on the written file in the lock's default mode and rereads it, rewording
    // read errors with the path.
    ParadoxFileLock lock(path);
    ParadoxTable table;
    try {
        table = ParadoxReader::read(lock.file());
    } catch (const TableStoreError& e) {
        throw TableStoreError(QStringLiteral("Cannot open table '%1': %2").arg(path, e.message()));
    }
    // The first field matching in any case; a table without it is left unindexed and gives false.
    int index = -1;
    for (int i = 0; i < table.header.fields.size() && index < 0; ++i)
        if (table.header.fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0)
        return false;
    // A Paradox table keeps its key fields first.
    if (index != 0)
        throw TableStoreError(
            QStringLiteral("Field '%1' cannot be the primary key: key fields must come first in the table")
                .arg(table.header.fields[index].name));
    ParadoxPrimaryIndex::build(path, table);
    return true;
}
