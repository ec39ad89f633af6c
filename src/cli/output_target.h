#pragma once

#include "cli/logger_options.h"

#include <QString>

/**
 * What an output path names before anything is written to it, and whether
 * the logger can write its format there: the checks made before the port
 * is opened, so that a run that cannot keep its rows never starts.
 */
struct OutputTarget {
    enum class Kind {
        StandardOutput, ///< "-"
        Missing, ///< nothing there yet: a new regular file
        RegularFile,
        Folder,
        Fifo,
        CharDevice, ///< a terminal, /dev/null, a serial port, ...
        BlockDevice,
        Socket,
    };
    Kind kind = Kind::Missing;

    /** What @p path names, links followed ("-" is standard output). */
    static OutputTarget inspect(const QString& path);
    /** "a FIFO", "a character device", ... as a sentence names it. */
    QString kindText() const;
    /** Whether writing replaces a regular file (or makes one), rather than writing into something in place.
     */
    bool isFile() const { return kind == Kind::Missing || kind == Kind::RegularFile; }
};

/** The outcome of checkOutput(): an exit code and its message, or nothing when the output can be written. */
struct OutputRefusal {
    int exitCode = LoggerExit::RuntimeError;
    QString message;
};

/**
 * Whether @p format can go to @p path ("-" is standard output), without
 * touching it: standard output must be open for writing; text and Paradox
 * tables, written when logging ends by replacing the file, need a regular
 * file or none (else exit 2); CSV and JSON Lines also go, in place, into a
 * FIFO, a terminal or a device; a new file needs a folder it may be made in.
 */
std::optional<OutputRefusal> checkOutput(const QString& path, LoggerFormat format);

/** How messages name an output: "standard output" for "-", else the path. */
QString outputName(const QString& path);
