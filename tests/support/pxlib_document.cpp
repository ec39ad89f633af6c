/*
 * Wraps a pxlib document and the stdio file under it, so a test can open or create a table and
 * have both released when the wrapper goes; opened_ records whether PX_close is owed.
 */
#include "support/pxlib_document.h"

#include <QFile>

namespace testsupport {

PxlibDocument::PxlibDocument()
    : doc_(PX_new())
{
}

PxlibDocument::~PxlibDocument()
{
    // PX_close runs only after a successful open or create, while the document itself and any file
    // that fopen gave are released in every case.
    if (opened_)
        PX_close(doc_);
    PX_delete(doc_);
    if (file_)
        std::fclose(file_);
}

bool PxlibDocument::open(const QString& path)
{
    file_ = std::fopen(QFile::encodeName(path).constData(), "rb");
    opened_ = file_ && PX_open_fp(doc_, file_) == 0;
    return opened_;
}

bool PxlibDocument::create(const QString& path, pxfield_t* fields, int fieldCount)
{
    file_ = std::fopen(QFile::encodeName(path).constData(), "wb+");
    opened_ = file_ && PX_create_fp(doc_, fields, fieldCount, file_, pxfFileTypNonIndexDB) == 0;
    return opened_;
}

} // namespace testsupport
