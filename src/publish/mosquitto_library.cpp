#include "publish/mosquitto_library.h"

#include <mosquitto.h>

void MosquittoLibrary::ensureInitialised()
{
    // mosquitto_lib_init() is not thread safe; a function-local static is
    // initialised exactly once even when several threads arrive together.
    static const MosquittoLibrary library;
}

MosquittoLibrary::MosquittoLibrary()
{
    mosquitto_lib_init();
}

MosquittoLibrary::~MosquittoLibrary()
{
    mosquitto_lib_cleanup();
}
