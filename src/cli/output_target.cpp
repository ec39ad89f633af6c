/*
 * Checks an output path before the run writes anything, and decides whether the chosen format can
 * go there. inspect() classifies the path with stat, following links. kindText() names that kind
 * for messages. checkOutput() sets the kind against the format: standard output must be open for
 * writing, end-of-run tables need a regular file or none, and a new or replaced file needs a
 * folder it may be made in. Each refusal carries an exit code and a message that names the output
 * through outputName().
 */
#include "cli/output_target.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns an errno value into the system's text for it, decoded from the local encoding, for the
// reason part of a refusal.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

OutputTarget OutputTarget::inspect(const QString& path)
{
    OutputTarget target;
    if (path == QLatin1String("-")) {
        target.kind = Kind::StandardOutput;
        return target;
    }
    struct stat info { };
    // stat follows symbolic links, so a link to a FIFO counts as a FIFO; any failure leaves kind
    // at its default, Missing.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return target; // missing, or a dangling link: opening makes the file
    switch (info.st_mode & S_IFMT) {
    case S_IFREG:
        target.kind = Kind::RegularFile;
        break;
    case S_IFDIR:
        target.kind = Kind::Folder;
        break;
    case S_IFIFO:
        target.kind = Kind::Fifo;
        break;
    case S_IFCHR:
        target.kind = Kind::CharDevice;
        break;
    case S_IFBLK:
        target.kind = Kind::BlockDevice;
        break;
    // Any file type not matched above is classed as Socket, so checkOutput refuses it.
    default:
        target.kind = Kind::Socket;
        break;
    }
    return target;
}

QString OutputTarget::kindText() const
{
    switch (kind) {
    case Kind::StandardOutput:
        return QStringLiteral("standard output");
    case Kind::Missing:
        return QStringLiteral("a new file");
    case Kind::RegularFile:
        return QStringLiteral("a regular file");
    case Kind::Folder:
        return QStringLiteral("a folder");
    case Kind::Fifo:
        return QStringLiteral("a FIFO");
    case Kind::CharDevice:
        return QStringLiteral("a character device");
    case Kind::BlockDevice:
        return QStringLiteral("a block device");
    case Kind::Socket:
        return QStringLiteral("a socket");
    }
    return {};
}

QString outputName(const QString& path)
{
    return path == QLatin1String("-") ? QStringLiteral("standard output") : path;
}

std::optional<OutputRefusal> checkOutput(const QString& path, LoggerFormat format)
{
    const OutputTarget target = OutputTarget::inspect(path);
    // Builds "cannot write NAME: REASON" with exit code 1, the form of every refusal here except
    // the format mismatch.
    const auto cannot = [&path](const QString& reason) {
        return OutputRefusal { LoggerExit::RuntimeError,
            QStringLiteral("cannot write %1: %2").arg(outputName(path), reason) };
    };
    if (target.kind == OutputTarget::Kind::StandardOutput) {
        // F_GETFL reads the descriptor's access mode without writing anything to it; if it fails,
        // errno gives the reason.
        const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
        if (flags < 0)
            return cannot(systemReason(errno));
        // Read-only is also how a standard output closed at start is held: a write there fails so.
        if ((flags & O_ACCMODE) == O_RDONLY)
            return cannot(systemReason(EBADF));
        return std::nullopt;
    }
    // This comes before the Folder and Socket cases, so a text or Paradox table aimed at a folder
    // gets this message and exit code 2 rather than "it is a folder".
    if (isEndOfRunFormat(format) && !target.isFile()) {
        return OutputRefusal { LoggerExit::BadArguments,
            QStringLiteral("%1 is %2, not a regular file: text and Paradox tables are written when logging "
                           "ends and replace the file they are given; use .csv or .jsonl (or --format) to "
                           "write rows into it as they come")
                .arg(path, target.kindText()) };
    }
    const QFileInfo file(path);
    switch (target.kind) {
    case OutputTarget::Kind::Folder:
        return cannot(QStringLiteral("it is a folder"));
    case OutputTarget::Kind::Socket:
        return cannot(QStringLiteral("it is a socket"));
    // For a new file, the parent must be an existing folder that allows creating entries (write
    // and search). For example, out/run.csv needs out to exist.
    case OutputTarget::Kind::Missing: {
        const QFileInfo folder(file.absolutePath());
        if (!folder.isDir())
            return cannot(QStringLiteral("the folder %1 does not exist").arg(folder.filePath()));
        if (::access(QFile::encodeName(folder.filePath()).constData(), W_OK | X_OK) != 0)
            return cannot(QStringLiteral("%1 in %2").arg(systemReason(errno), folder.filePath()));
        return std::nullopt;
    }
    default:
        // Reached for a RegularFile, Fifo, CharDevice or BlockDevice, whose path must itself be
        // writable.
        if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
            return cannot(systemReason(errno));
        // A table replaces the file through a new one beside it (beside a link's target).
        if (isEndOfRunFormat(format)) {
            // canonicalFilePath resolves links, so the folder checked is the one that holds the
            // link's target.
            const QString folder = QFileInfo(file.canonicalFilePath()).absolutePath();
            if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
                return cannot(QStringLiteral("%1 in %2").arg(systemReason(errno), folder));
        }
        return std::nullopt;
    }
}
