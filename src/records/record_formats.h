#pragma once

#include "records/row_lines.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

struct FileOutcome;
class JobProgress;
class RecordsSnapshot;
class RowStamps;

/** The formats the records are written in. */
enum class RecordFormat {
    Text, ///< the records table's tab-separated text
    Paradox, ///< a Paradox table
    Csv, ///< CSV with date and time
    JsonLines, ///< one JSON object a line
};

/**
 * Writes @p rows whole into @p fileName, dated by @p stamps where the format
 * keeps dates, and reports the outcome; cancelling @p progress (which may be
 * null) leaves an existing file untouched.
 */
using SaveRecords = FileOutcome (*)(
    const RecordsSnapshot& rows, const RowStamps& stamps, const QString& fileName, JobProgress* progress);

/**
 * One file extension the records can be written to, and how. Everything
 * that offers, names, tells or writes the formats reads this list: the
 * window's Save dialog and Save, the logger's --output, --format, --recover
 * and its help, and the README's table of formats.
 */
struct RecordFormatEntry {
    const char* extension = ""; ///< with its dot: ".xls"
    RecordFormat format = RecordFormat::Text;
    /** Its --format name; nullptr when another entry of the format names it. */
    const char* name = nullptr;
    const char* description = ""; ///< what the help calls it: "tab-separated text"
    const char* noun = ""; ///< what sentences call it: "text", "CSV"
    /** Its filter in the window's Save dialog; nullptr when the window does not offer it. */
    const char* dialogFilter = nullptr;
    /** Written row by row as the rows are logged, rather than whole when logging ends. */
    bool streamed = false;
    /** Writes a whole table: the window's Save, and the logger's formats written when logging ends. */
    SaveRecords save = nullptr;
    /** The lines of the formats written row by row. */
    RowLines rows {};
};

/**
 * The list, in the order the window's Save dialog offers them. The first
 * entry is what the window saves a name of any other extension as, and the
 * extension the dialog gives a name typed without one.
 */
std::span<const RecordFormatEntry> recordFormatEntries();

/** The first entry of @p format: the one with its --format name, else its first. */
const RecordFormatEntry& recordFormatEntry(RecordFormat format);

/** The entry of @p extension (with its dot, any case); nothing for an extension not in the list. */
const RecordFormatEntry* recordFormatForExtension(const QString& extension);

/** One format as the logger's help tells it: its name, texts and every extension that gives it. */
struct RecordFormatGroup {
    const RecordFormatEntry* entry = nullptr; ///< the entry with its name
    QStringList extensions; ///< the named extension first: ".txt", ".xls"
};

/**
 * The formats in the order the logger tells them: those written row by row
 * first (the first of them is what standard output gets), then those
 * written when logging ends, each in the order of the list.
 */
std::vector<RecordFormatGroup> recordFormatGroups();

/** "a", "a or b", "a, b or c": @p items joined for a sentence by @p last ("or", "and"). */
QString sentenceList(const QStringList& items, const char* last);
