#include "records/safe_file_writer.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

bool SafeFileWriter::write(const QString& path, const QByteArray& data, QString* error)
{
    return write(
        path, [&data](QIODevice& out) { return out.write(data) == data.size(); }, error);
}

std::optional<QString> SafeFileWriter::notReplaceable(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt; // nothing there (or a dangling link): a new file is made
    const char* kind = nullptr;
    switch (info.st_mode & S_IFMT) {
    case S_IFREG:
        return std::nullopt;
    case S_IFDIR:
        kind = "a folder";
        break;
    case S_IFCHR:
        kind = "a character device";
        break;
    case S_IFBLK:
        kind = "a block device";
        break;
    case S_IFIFO:
        kind = "a FIFO";
        break;
    default:
        kind = "a socket";
        break;
    }
    return QStringLiteral("it is %1, not a regular file").arg(QLatin1String(kind));
}

bool SafeFileWriter::write(
    const QString& path, const std::function<bool(QIODevice&)>& produce, QString* error)
{
    // QSaveFile follows a link to the file it names, writes into a temporary
    // beside that file, syncs it and renames it over the file on commit();
    // without commit() it removes the temporary. It would rename over a
    // device as readily as over a file, so that is refused first, and once
    // more just before the rename.
    if (const auto refused = notReplaceable(path)) {
        if (error)
            *error = *refused;
        return false;
    }
    // Direct-write fallback stays off: a folder we cannot create a file in
    // must fail rather than truncate the target in place.
    // The explicit flush matters: commit() does not notice a failure to write
    // out data still held in QFileDevice's buffer (disk full, file size limit)
    // and would rename a truncated file over the target.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    bool ok = file.open(QIODevice::WriteOnly);
    QString reason;
    if (ok) {
        try {
            ok = produce(file);
        } catch (...) {
            file.cancelWriting();
            throw;
        }
        ok = ok && file.flush();
        if (ok) {
            if (const auto refused = notReplaceable(path)) {
                reason = *refused;
                ok = false;
            }
        }
        ok = ok && file.commit();
    }
    if (!ok) {
        if (error)
            *error = reason.isEmpty() ? file.errorString() : reason;
        file.cancelWriting();
    }
    return ok;
}
