/*
 * Turns a logged row into the fields it is exported with: the stamp and time become date-time
 * text, the value text is kept and also read as a number, and the unit is shown in display glyphs.
 */
#include "records/logged_reading_fields.h"

#include "decode/limit_text.h"
#include "decode/unit_glyphs.h"
#include "records/csv_export.h"

ReadingFields loggedReadingFields(const LoggedRow& row, const std::optional<QString>& verdict)
{
    ReadingFields fields;
    fields.no = row.no;
    fields.time = CsvExport::dateTimeText(row.stamp, row.time);
    fields.acDc = row.acDc;
    fields.value = LimitText::toNumber(row.value);
    fields.text = row.value;
    fields.unit = UnitGlyphs::toDisplay(row.unit);
    fields.autoText = row.autoText;
    fields.verdict = verdict;
    return fields;
}

ReadingFields loggedReadingFields(const LoggedRow& row)
{
    // An empty verdict in the row means it carries none, so the verdict field is left out.
    return loggedReadingFields(
        row, row.verdict.isEmpty() ? std::nullopt : std::optional<QString>(row.verdict));
}
