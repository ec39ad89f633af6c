#pragma once

#include "records/row_stamps.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

class RecordsSnapshot;
struct FieldDef;

/**
 * The rows of a records table as the lines of the CSV export (see
 * CsvExport), written straight as UTF-8 bytes so that millions of rows save
 * in about the time of the text export: the texts a long log repeats
 * (DC/AC, the units, AUTO) are converted once and remembered, and numbers,
 * times and dates are formatted without a QString. One object serves one
 * thread.
 */
class CsvRowWriter {
public:
    /**
     * Writes rows of @p rows, dated by @p stamps; both must outlive it, and
     * @p rows must hold the export's fields (CsvExport::checkFields()).
     */
    CsvRowWriter(const RecordsSnapshot& rows, const RowStamps& stamps);

    /** Appends the line of row @p row to @p out, CR LF included. */
    void append(std::string& out, qint64 row);

private:
    /** A text column: the stored text turned into its CSV field, remembered while few differ. */
    struct TextColumn {
        int index = -1;
        std::function<QString(const QString&)> shown;
        std::unordered_map<std::string, std::string> known;
        const std::pair<const std::string, std::string>* last = nullptr; ///< the entry of the row before
    };

    // Each appends one field of row @p row, whose stored record is @p record.
    void appendNumber(std::string& out, qint64 row, const char* record);
    void appendDateTime(std::string& out, qint64 row, const char* record);
    void appendText(std::string& out, qint64 row, const char* record, TextColumn& column);
    void appendValue(std::string& out, qint64 row, const char* record);
    /** The slow path: the field's display text through @p shown, as a CSV field. */
    void appendShown(
        std::string& out, qint64 row, int index, const std::function<QString(const QString&)>& shown);

    const RecordsSnapshot& rows_;
    const RowStamps& stamps_;
    int number_ = -1;
    int time_ = -1;
    int value_ = -1;
    TextColumn acDc_;
    TextColumn unit_;
    TextColumn autoText_;
    const RowStamps::Day* day_ = nullptr; ///< whose texts dayPrefix_ and daySuffix_ hold
    std::string dayPrefix_; ///< "2026-12-10T"
    std::string daySuffix_; ///< "+01:00"
};
