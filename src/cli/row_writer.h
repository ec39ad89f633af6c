#pragma once

#include "records/record_formats.h"
#include "records/record_sink.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

/**
 * Where the logger streams its rows as they are logged: a CSV or JSON Lines
 * file, standard output, or a FIFO, terminal or device written in place.
 * Every row goes out in one write(2) at once, with no buffer in between, so a
 * reader at the other end of a pipe (grep, head, tail -f, a script) has it
 * within the same moment, and a kill leaves complete lines only.
 *
 * A failed write is kept with the system's reason; a reader that went away
 * (EPIPE) is told apart from the other failures.
 */
class RowWriter {
public:
    /** A writer of the lines @p lines lays out (a streamed format's, recordFormatEntries()). */
    explicit RowWriter(const RowLines& lines);
    virtual ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    /**
     * Opens @p path ("-" is standard output) and writes the header. A regular
     * file is made or emptied; a FIFO, a terminal or a device is written into
     * as it is (a FIFO without a reader is waited for, after @p waiting is
     * called). With @p append a regular file is kept and the rows go on at
     * its end, the header only into an empty one; a last line that a failed
     * write left incomplete is cut first. False when that failed;
     * errorText() says why.
     */
    bool open(const QString& path, const std::function<void()>& waiting = {}, bool append = false);
    /** Writes one row; @p verdict is "Pass", "Fail" or empty when no limits were given. False on failure. */
    bool write(const LoggedRow& row, const QString& verdict);
    /** Ends the output: a regular file is flushed to the disk. False when that failed. */
    bool close();

    /** Whether the rows carry the verdict column (set before open()). */
    void setVerdictColumn(bool on) { verdictColumn_ = on; }
    QString path() const { return path_; }
    /** Whether the last failure was a pipe or FIFO whose reader went away. */
    bool readerLeft() const;
    /** "cannot write PATH: REASON" for the last failure. */
    QString errorText() const;

protected:
    /** What goes first in the file; empty for none. */
    QByteArray header() const { return lines_.header(verdictColumn_); }
    /** The bytes of one row, its line end included. */
    QByteArray line(const LoggedRow& row, const QString& verdict) const
    {
        return lines_.line(row, verdict, verdictColumn_);
    }
    bool verdictColumn() const { return verdictColumn_; }

private:
    bool writeAll(const QByteArray& bytes);
    /** Cuts a last line without its line end from the open file; its size afterwards. */
    qint64 cutIncompleteLine();

    RowLines lines_;
    int fd_ = -1;
    bool ownsFd_ = false;
    QString path_;
    int error_ = 0; ///< errno of the last failure, 0 for none
    bool verdictColumn_ = false;
};

/** The logger's JSON Lines writer. */
class JsonLinesRowWriter : public RowWriter {
public:
    JsonLinesRowWriter()
        : RowWriter(recordFormatEntry(RecordFormat::JsonLines).rows)
    {
    }
};

/** A writer for a format written row by row; null for the formats written at the end. */
std::unique_ptr<RowWriter> makeRowWriter(RecordFormat format);
