/*
 * Writes a Paradox table as a header followed by data blocks of fixed-size records. The blocks are
 * numbered from 1 and each is chained to the next. The block factor, the counts and the
 * auto-increment value are worked out from the rows before the header is serialized, so the header
 * and the blocks agree. write() writes straight to a device it is given. writeFile() goes through
 * SafeFileWriter and turns each failure it catches into a TableStoreError that names the path.
 */
#include "records/paradox_writer.h"

#include "records/job_progress.h"
#include "records/paradox_header.h"
#include "records/paradox_value.h"
#include "records/safe_file_writer.h"
#include "records/table_store_error.h"

#include <QFileInfo>

#include <cstring>

namespace {

// The bytes at the start of each block hold three two-byte little-endian words: the next block's
// number, this block's number less one, and the offset of its last record.
constexpr int kBlockHeader = 6;
// A block number must fit in one two-byte word of the block header.
constexpr int kMaxBlocks = 0xFFFF;
// Block sizes in KiB, which blockFactorFor tries smallest first.
constexpr int kBlockFactors[] = { 2, 4, 8, 16, 32 };

[[noreturn]] void fail(const QString& reason)
{
    throw TableStoreError(reason);
}

void putWord(char* p, int v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

void checkFields(const QVector<FieldDef>& fields)
{
    // Fails on an empty field list, on more than 255 fields, or on any field whose size its type
    // does not allow.
    if (fields.isEmpty() || fields.size() > 255)
        fail(QStringLiteral("a Paradox table needs 1 to 255 fields"));
    for (const FieldDef& f : fields)
        if (!ParadoxValue::sizeValid(f.type, f.size))
            fail(QStringLiteral("field '%1' has the invalid size %2").arg(f.name).arg(f.size));
}

// Finds the largest value in any AutoInc field over all rows, or 0 when there is none. offset
// follows the fields in order, so it is each field's byte position in the record. An unreadable
// value counts as 0.
qint64 highestAutoIncrement(const QVector<FieldDef>& fields, const ParadoxRows& rows)
{
    qint64 highest = 0;
    int offset = 0;
    for (const FieldDef& f : fields) {
        if (f.type == FieldType::AutoInc)
            for (qint64 r = 0; r < rows.count(); ++r)
                highest = qMax(highest, ParadoxValue::readInt(rows.row(r) + offset, 4).value_or(0));
        offset += f.size;
    }
    return highest;
}

} // namespace

// Picks the smallest factor whose blocks hold at least one record and need no more than kMaxBlocks
// blocks. Example: 100-byte records at factor 2 give (2048-6)/100 = 20 per block, so up to
// 1,310,700 rows fit, and 1,310,701 rows need factor 4. Returns 0 when no factor fits.
int ParadoxWriter::blockFactorFor(int recordSize, qint64 rows)
{
    for (int factor : kBlockFactors) {
        const int perBlock = (factor * 1024 - kBlockHeader) / recordSize;
        if (perBlock >= 1 && (rows + perBlock - 1) / perBlock <= kMaxBlocks)
            return factor;
    }
    return 0;
}

namespace {

// Sets the header's counts from the rows and writes the header, then one block per perBlock rows.
// An empty table is a header alone, with firstBlock 0.
void writeTable(QIODevice& device, ParadoxHeader& h, const ParadoxRows& rows, JobProgress* progress)
{
    if (rows.count() > 0 && rows.recordSize() != h.recordSize)
        fail(QStringLiteral("the rows do not match the fields"));
    if (rows.count() > 0xFFFFFFFFLL)
        fail(QStringLiteral("the table has too many rows for a Paradox table"));
    h.recordCount = rows.count();
    h.blockFactor = ParadoxWriter::blockFactorFor(h.recordSize, rows.count());
    if (h.blockFactor == 0)
        fail(QStringLiteral("the table has too many rows or too large a record for a Paradox table"));
    const int perBlock = h.recordsPerBlock();
    // Rounds up: 45 rows at 20 per block need 3 blocks, and the last one holds 5 records.
    const int blocks = int((rows.count() + perBlock - 1) / perBlock);
    h.usedBlocks = h.fileBlocks = h.lastBlock = blocks;
    h.firstBlock = blocks > 0 ? 1 : 0;

    const QByteArray header = h.serialize();
    if (device.write(header) != header.size())
        fail(device.errorString());

    QByteArray block(h.blockSize(), '\0');
    qint64 row = 0;
    if (progress)
        progress->setTotal(rows.count());
    for (int number = 1; number <= blocks; ++number) {
        // Progress is reported every 64 blocks, starting with the first.
        if (progress && number % 64 == 1)
            progress->advance(row);
        const int count = int(qMin<qint64>(perBlock, rows.count() - row));
        // Zeroes the block so that a partial last block does not carry records left over from the
        // block before.
        block.fill('\0');
        // The next-block link is 0 for the last block, which ends the chain.
        putWord(block.data(), number < blocks ? number + 1 : 0);
        putWord(block.data() + 2, number - 1);
        // Offset of the last record from the first: a full block of 20 records of 100 bytes gives
        // 1900.
        putWord(block.data() + 4, (count - 1) * h.recordSize);
        for (int i = 0; i < count; ++i, ++row)
            std::memcpy(block.data() + kBlockHeader + i * h.recordSize, rows.row(row), size_t(h.recordSize));
        if (device.write(block) != block.size())
            fail(device.errorString());
    }
    if (progress)
        progress->advance(row);
}

} // namespace

// Sets up the header the same way as the path overload, but writes directly to the device, with
// the given table name and no progress.
void ParadoxWriter::write(QIODevice& device, const QVector<FieldDef>& fields, const ParadoxRows& rows,
    const QString& tableName, int primaryKeyFields)
{
    checkFields(fields);
    ParadoxHeader h = ParadoxHeader::forFields(fields, tableName);
    h.fileType = primaryKeyFields > 0 ? ParadoxHeader::kIndexedTable : ParadoxHeader::kPlainTable;
    h.primaryKeyFields = primaryKeyFields;
    h.autoIncrement = highestAutoIncrement(fields, rows);
    writeTable(device, h, rows, nullptr);
}

void ParadoxWriter::writeFile(
    const QString& path, ParadoxHeader header, const ParadoxRows& rows, JobProgress* progress)
{
    // Through the shared writer: the data is on disk before the rename makes
    // it the table, and only a regular file is ever replaced.
    header.tableName = QFileInfo(path).fileName();
    QString reason;
    bool written = false;
    try {
        written = SafeFileWriter::write(
            path,
            [&](QIODevice& out) {
                writeTable(out, header, rows, progress);
                return true;
            },
            &reason);
    } catch (const TableStoreError& e) {
        // writeTable's own failures are reported with the path in front; a failure of the file
        // writer itself comes back through reason.
        fail(QStringLiteral("Cannot write '%1': %2").arg(path, e.message()));
    }
    if (!written)
        fail(QStringLiteral("Cannot write '%1': %2").arg(path, reason));
}

void ParadoxWriter::writeFile(const QString& path, const QVector<FieldDef>& fields, const ParadoxRows& rows,
    int primaryKeyFields, JobProgress* progress)
{
    checkFields(fields);
    ParadoxHeader h = ParadoxHeader::forFields(fields, QString());
    h.fileType = primaryKeyFields > 0 ? ParadoxHeader::kIndexedTable : ParadoxHeader::kPlainTable;
    h.primaryKeyFields = primaryKeyFields;
    h.autoIncrement = highestAutoIncrement(fields, rows);
    writeFile(path, h, rows, progress);
}
