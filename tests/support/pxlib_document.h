#pragma once

#include <QString>

#include <cstdio>

extern "C" {
#include <paradox.h>
}

namespace testsupport {

/**
 * A pxlib document with its file, for reading tables these tests made:
 * closed and freed when it goes. pxlib only ever sees trusted files.
 */
class PxlibDocument {
public:
    PxlibDocument();
    ~PxlibDocument();
    PxlibDocument(const PxlibDocument&) = delete;
    PxlibDocument& operator=(const PxlibDocument&) = delete;

    /**
     * Opens @p path for reading (fopen "rb" and PX_open_fp: PX_open_file
     * insists on write access); false when either fails.
     */
    bool open(const QString& path);
    /**
     * Creates the table file @p path with @p fields, made with the
     * document's own allocator (pxlib frees them); false when either fails.
     */
    bool create(const QString& path, pxfield_t* fields, int fieldCount);
    pxdoc_t* doc() const { return doc_; }

private:
    pxdoc_t* doc_ = nullptr;
    FILE* file_ = nullptr;
    bool opened_ = false;
};

} // namespace testsupport
