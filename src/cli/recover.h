#pragma once

#include "cli/logger_options.h"

#include <cstdio>

/**
 * --list-runs: one line on @p out for each run whose rows the journal holds
 * unsaved (killed, cut off from its output, or its power lost), oldest
 * first: its number, start date-time, source, variant and rows, separated
 * by tabs. Runs of programs still running are not listed. Returns the exit
 * code: 0, or 1 when the journal cannot be read.
 */
int listUnsavedRuns(std::FILE* out, std::FILE* err);

/**
 * --recover FILE [--run ID]: writes the unsaved rows of one run (the most
 * recent, or the one numbered ID) to FILE in the format its extension or
 * --format names, and marks them saved so they are not offered again.
 * Returns the exit code: 0 when rows were written or there were none, 1
 * when the file could not be written (the rows then stay unsaved) or there
 * is no such run, 2 for an output that cannot take the format.
 */
int recoverFromJournal(const LoggerOptions& options, std::FILE* err);
