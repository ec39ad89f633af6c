// The primary index this codec writes, read through pxlib. Kept in its own
// program: pxlib carries state from one document to the next, and after
// other tables were read in the same process it fails to find index records.
#include "records/paradox_value.h"
#include "records/paradox_writer.h"
#include "records/records_table.h"
#include "support/pxlib_document.h"

#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr int kRows = 3000; // 145 records a block: 21 data blocks, 21 index entries

/**
 * PX_add_primary_index without pxlib's leak: it puts the index's entries in
 * place of the table's own block index without freeing that one.
 */
int addPrimaryIndex(pxdoc_t* table, pxdoc_t* index)
{
    table->free(table, table->px_indexdata);
    table->px_indexdata = nullptr;
    return PX_add_primary_index(table, index);
}

/**
 * Frees the keys PX_read_primary_index read into an index, which pxlib never
 * frees; goes before the index document, which holds the entries.
 */
class PrimaryIndexKeys {
public:
    explicit PrimaryIndexKeys(pxdoc_t* index)
        : index_(index)
    {
    }
    ~PrimaryIndexKeys()
    {
        auto* entries = static_cast<pxpindex_t*>(index_->px_data);
        for (int i = 0; entries && i < index_->px_datalen; ++i) {
            index_->free(index_, entries[i].data);
            entries[i].data = nullptr;
        }
    }
    PrimaryIndexKeys(const PrimaryIndexKeys&) = delete;
    PrimaryIndexKeys& operator=(const PrimaryIndexKeys&) = delete;

private:
    pxdoc_t* index_;
};

class ParadoxPxlib : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PX_boot(); }
    static void TearDownTestSuite() { PX_shutdown(); }
    QTemporaryDir dir;
};

TEST_F(ParadoxPxlib, PrimaryIndexReadsThroughPxlib)
{
    const QVector<FieldDef> fields { { "Not", FieldType::Long, 4 }, { "Value", FieldType::Alpha, 10 } };
    ParadoxRows rows(14);
    for (int i = 0; i < kRows; ++i) {
        char* r = rows.appendRow();
        const int key = (i * 7919) % kRows - kRows / 2; // every key once, out of order
        ParadoxValue::writeInt(r, 4, key);
        std::memcpy(r + 4, QByteArray::number(key).constData(), size_t(QByteArray::number(key).size()));
    }
    const QString path = dir.filePath("keyed.db");
    ParadoxWriter::writeFile(path, fields, rows);
    ASSERT_TRUE(RecordsTable::addPrimaryIndex(path, "Not"));

    testsupport::PxlibDocument index;
    ASSERT_TRUE(index.open(dir.filePath("keyed.px")));
    ASSERT_EQ(PX_read_primary_index(index.doc()), 0);
    const PrimaryIndexKeys keys(index.doc());
    EXPECT_EQ(PX_get_num_records(index.doc()), (kRows + 144) / 145); // one entry per data block

    // Declared after the index, so it is closed before the index it uses.
    testsupport::PxlibDocument table;
    ASSERT_TRUE(table.open(path));
    ASSERT_EQ(addPrimaryIndex(table.doc(), index.doc()), 0);
    ASSERT_EQ(PX_get_num_records(table.doc()), kRows);
    char record[14];
    for (int i = 0; i < kRows; ++i) {
        ASSERT_NE(PX_get_record(table.doc(), i, record), nullptr);
        long key = 0;
        PX_get_data_long(table.doc(), record, 4, &key);
        ASSERT_EQ(key, i - kRows / 2);
    }
}

} // namespace
