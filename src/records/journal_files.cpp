/*
 * Prepares the journal's place on disk with POSIX calls: a folder and its missing parents with
 * mode 0700, and the file opened read-write, created with 0600 if missing. Failures throw
 * JournalStoreError carrying strerror(errno).
 */
#include "records/journal_files.h"

#include "records/journal_store.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

namespace JournalFiles {

void makeFolder(const QString& dir)
{
    if (QFileInfo(dir).isDir())
        return;
    const QString parent = QFileInfo(dir).absolutePath();
    if (parent != dir)
        makeFolder(parent);
    // Anything but a folder in the way fails with ENOTDIR; EEXIST counts as success, for a folder
    // made in the meantime.
    if (QFileInfo::exists(dir)) // something that is not a folder is in the way
        errno = ENOTDIR;
    else if (::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || errno == EEXIST)
        return;
    throw JournalStoreError { QStringLiteral("cannot create the folder %1: %2").arg(dir, systemReason()) };
}

void probeWritable(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw JournalStoreError { systemReason() };
    ::close(fd);
}

} // namespace JournalFiles
