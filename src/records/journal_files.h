#pragma once

#include <QString>

/** The journal's file-system steps before SQLite opens it; each throws JournalStoreError with the system's
 * reason. */
namespace JournalFiles {

/** Creates @p dir and its parents, readable by the user only. */
void makeFolder(const QString& dir);
/** Checks that @p path can be written, creating it empty when missing. */
void probeWritable(const QString& path);

} // namespace JournalFiles
