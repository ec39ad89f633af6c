#pragma once

#include "records/reading_statistics.h"

#include <QString>

#include <cstdio>

struct LoggedRow;

/**
 * The statistics of a logging run's rows, told when the run ends: as lines
 * on standard error (--summary, on by default when standard error is a
 * terminal) and as a JSON file (--summary-file FILE). It keeps a few
 * numbers per unit, not the rows.
 */
class RunSummary {
public:
    /** Prints to @p err when @p print; writes @p jsonPath when not empty. */
    RunSummary(std::FILE* err, bool print, QString jsonPath);

    void add(const LoggedRow& row) { statistics_.add(row); }
    const ReadingStatistics& statistics() const { return statistics_; }

    /**
     * Prints the lines and writes the file, each once. False when the file
     * could not be written; @p error tells why.
     */
    bool finish(QString* error);

private:
    std::FILE* err_;
    bool print_;
    QString jsonPath_;
    bool finished_ = false;
    ReadingStatistics statistics_;
};
