#include "cli/row_writer.h"

#include "cli/logger_options.h"
#include "cli/output_target.h"
#include "publish/reading_json.h"
#include "records/csv_export.h"
#include "session/logged_reading_fields.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

RowWriter::~RowWriter()
{
    if (ownsFd_ && fd_ >= 0)
        ::close(fd_);
}

bool RowWriter::open(const QString& path, const std::function<void()>& waiting, bool append)
{
    path_ = path;
    error_ = 0;
    if (path == QLatin1String("-")) {
        fd_ = STDOUT_FILENO;
    } else {
        const QByteArray name = QFile::encodeName(path);
        const OutputTarget target = OutputTarget::inspect(path);
        if (target.isFile()) {
            fd_ = ::open(name.constData(),
                O_CREAT | O_CLOEXEC | (append ? O_RDWR | O_APPEND : O_WRONLY | O_TRUNC), 0666);
        } else {
            // Into a FIFO, a terminal or a device as it is. A FIFO's open waits
            // for a reader: said first, so a run that seems to hang tells why.
            fd_ = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            if (fd_ < 0 && errno == ENXIO && target.kind == OutputTarget::Kind::Fifo) {
                if (waiting)
                    waiting();
                fd_ = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            }
            if (fd_ >= 0)
                ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        }
        if (fd_ < 0) {
            error_ = errno;
            return false;
        }
        ownsFd_ = true;
    }
    const QByteArray head = header();
    if (append && cutIncompleteLine() > 0)
        return error_ == 0;
    return head.isEmpty() || writeAll(head);
}

qint64 RowWriter::cutIncompleteLine()
{
    struct stat info { };
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return 0;
    char tail[4096];
    const qint64 from = std::max<qint64>(0, info.st_size - qint64(sizeof tail));
    const ssize_t n = ::pread(fd_, tail, size_t(info.st_size - from), off_t(from));
    if (n <= 0 || tail[n - 1] == '\n')
        return info.st_size;
    // Only the rows' own lines are cut: a line longer than any row is left alone.
    for (ssize_t i = n - 1; i >= 0; --i) {
        if (tail[i] == '\n') {
            if (::ftruncate(fd_, off_t(from + i + 1)) != 0)
                error_ = errno;
            return from + i + 1;
        }
    }
    return info.st_size;
}

bool RowWriter::write(const LoggedRow& row, const QString& verdict)
{
    return writeAll(line(row, verdict));
}

bool RowWriter::writeAll(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                // Standard output handed over in non-blocking mode: wait until it takes more.
                pollfd ready { fd_, POLLOUT, 0 };
                ::poll(&ready, 1, -1);
                continue;
            }
            error_ = errno;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool RowWriter::close()
{
    if (fd_ < 0 || error_ != 0)
        return error_ == 0;
    // A regular file's rows count as kept once they are on the disk: a
    // failure to write them out (an I/O error, a full disk on a file system
    // that allocates late) is told here.
    struct stat info { };
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && ::fdatasync(fd_) != 0)
        error_ = errno;
    if (ownsFd_) {
        if (::close(fd_) != 0 && error_ == 0 && errno != EINTR)
            error_ = errno;
        ownsFd_ = false;
    }
    fd_ = -1;
    return error_ == 0;
}

bool RowWriter::readerLeft() const
{
    return error_ == EPIPE;
}

QString RowWriter::errorText() const
{
    return QStringLiteral("cannot write %1: %2")
        .arg(outputName(path_), QString::fromLocal8Bit(std::strerror(error_)));
}

QByteArray CsvRowWriter::header() const
{
    QStringList names = CsvExport::columnNames();
    if (verdictColumn())
        names << QStringLiteral("Verdict");
    return CsvExport::line(names);
}

QByteArray CsvRowWriter::line(const LoggedRow& row, const QString& verdict) const
{
    QStringList fields = CsvExport::fields(row);
    if (verdictColumn())
        fields << verdict;
    return CsvExport::line(fields);
}

QByteArray JsonLinesRowWriter::line(const LoggedRow& row, const QString& verdict) const
{
    // The same object a published reading is, without its run.
    return ReadingJson::object(
               loggedReadingFields(row, verdictColumn() ? std::optional<QString>(verdict) : std::nullopt))
        + '\n';
}

std::unique_ptr<RowWriter> makeRowWriter(LoggerFormat format)
{
    if (format == LoggerFormat::Csv)
        return std::make_unique<CsvRowWriter>();
    if (format == LoggerFormat::JsonLines)
        return std::make_unique<JsonLinesRowWriter>();
    return nullptr;
}
