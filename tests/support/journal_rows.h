#pragma once

#include <QString>

namespace testsupport {

/**
 * Rows committed to the journal database at @p path, read on a read-only
 * connection of its own as another program sees them; -1 when it cannot be
 * read (not there yet, no rows table).
 */
qint64 committedRows(const QString& path);

} // namespace testsupport
