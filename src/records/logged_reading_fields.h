#pragma once

#include "base/reading_fields.h"
#include "records/record_sink.h"

#include <QString>

#include <optional>

/**
 * A logged row in the form it leaves the program as JSON: the logger's JSON
 * Lines rows and the published readings are both made from this, so the two
 * never differ.
 *
 * @p verdict is the "verdict" field: "Pass" or "Fail", empty when a row had
 * none though limits were given, nothing for no field at all.
 */
ReadingFields loggedReadingFields(const LoggedRow& row, const std::optional<QString>& verdict);

/** As above, with the verdict the row carries, when it carries one. */
ReadingFields loggedReadingFields(const LoggedRow& row);
