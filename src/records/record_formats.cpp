/*
 * Holds the single list of record formats and looks it up by format, by extension, and grouped for
 * the logger's help. Each entry's save pointer forwards to a RecordFiles writer, so the list
 * decides which writer a file name reaches; streamed entries carry the line builders used row by
 * row instead.
 */
#include "records/record_formats.h"

#include "records/record_files.h"

#include <algorithm>

namespace {

// Adapts the text writer to the SaveRecords signature; tab-separated text keeps no dates, so the
// stamps are ignored, as they are for the Paradox copy below.
FileOutcome saveText(
    const RecordsSnapshot& rows, const RowStamps&, const QString& fileName, JobProgress* progress)
{
    return RecordFiles::SaveTableAsText(rows, fileName, progress);
}

FileOutcome saveParadox(
    const RecordsSnapshot& rows, const RowStamps&, const QString& fileName, JobProgress* progress)
{
    return RecordFiles::SaveTableAsDB(rows, fileName, progress);
}

FileOutcome saveCsv(
    const RecordsSnapshot& rows, const RowStamps& stamps, const QString& fileName, JobProgress* progress)
{
    return RecordFiles::SaveTableAsCsv(rows, stamps, fileName, progress);
}

using F = RecordFormat;

// Order matters: ".xls" comes first, so it is both the fallback for unknown extensions and the
// dialog's default, yet it has no --format name, which leaves ".txt" to name Text. ".jsonl" has no
// dialog filter and no save function, so only the row-by-row writer produces it.
constexpr RecordFormatEntry kEntries[] = {
    { .extension = ".xls",
        .format = F::Text,
        .description = "tab-separated text",
        .noun = "text",
        .dialogFilter = "Excel File(*.xls)",
        .save = saveText },
    { .extension = ".db",
        .format = F::Paradox,
        .name = "db",
        .description = "Paradox table",
        .noun = "Paradox",
        .dialogFilter = "DB File(*.db)",
        .save = saveParadox },
    { .extension = ".txt",
        .format = F::Text,
        .name = "txt",
        .description = "tab-separated text",
        .noun = "text",
        .dialogFilter = "Txt File(*.txt)",
        .save = saveText },
    { .extension = ".csv",
        .format = F::Csv,
        .name = "csv",
        .description = "CSV with date and time",
        .noun = "CSV",
        .dialogFilter = "CSV with date and time (*.csv)",
        .streamed = true,
        .save = saveCsv,
        .rows = { CsvLines::header, CsvLines::line } },
    { .extension = ".jsonl",
        .format = F::JsonLines,
        .name = "jsonl",
        .description = "JSON Lines",
        .noun = "JSON Lines",
        .streamed = true,
        .rows = { JsonLines::header, JsonLines::line } },
};

} // namespace

std::span<const RecordFormatEntry> recordFormatEntries()
{
    return kEntries;
}

// Example: for Text the unnamed ".xls" is remembered as first, then the named ".txt" is returned.
// A format with no entry at all falls back to the list's first entry.
const RecordFormatEntry& recordFormatEntry(RecordFormat format)
{
    const RecordFormatEntry* first = nullptr;
    for (const RecordFormatEntry& e : kEntries) {
        if (e.format != format)
            continue;
        if (e.name)
            return e;
        if (!first)
            first = &e;
    }
    return first ? *first : kEntries[0];
}

const RecordFormatEntry* recordFormatForExtension(const QString& extension)
{
    // The argument must include its dot, so "db" alone matches nothing.
    for (const RecordFormatEntry& e : kEntries)
        if (extension.compare(QLatin1String(e.extension), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

std::vector<RecordFormatGroup> recordFormatGroups()
{
    std::vector<RecordFormatGroup> groups;
    // Streamed formats come out first. Each entry joins its format's named entry's group, created
    // on first sight, so ".xls" creates [".txt"] and appends itself, giving [".txt", ".xls"],
    // while ".txt" adds nothing.
    for (const bool streamed : { true, false }) {
        for (const RecordFormatEntry& e : kEntries) {
            if (e.streamed != streamed)
                continue;
            const RecordFormatEntry& named = recordFormatEntry(e.format);
            auto group = std::find_if(groups.begin(), groups.end(),
                [&named](const RecordFormatGroup& g) { return g.entry == &named; });
            if (group == groups.end())
                group = groups.insert(groups.end(), { &named, { QLatin1String(named.extension) } });
            if (&e != &named)
                group->extensions << QLatin1String(e.extension);
        }
    }
    return groups;
}

QString sentenceList(const QStringList& items, const char* last)
{
    // Zero items give an empty string and one item gives itself; ["a", "b", "c"] with "or" gives
    // "a, b or c".
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + u' ' + QLatin1String(last) + u' '
        + items.constLast();
}
