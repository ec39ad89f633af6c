#pragma once

/**
 * libmosquitto's process-wide set-up: initialised once, on first use, by
 * whichever thread gets there first, and cleaned up when the program ends.
 */
class MosquittoLibrary {
public:
    /** Initialises the library unless that was done already; safe from any thread. */
    static void ensureInitialised();

    MosquittoLibrary(const MosquittoLibrary&) = delete;
    MosquittoLibrary& operator=(const MosquittoLibrary&) = delete;

private:
    MosquittoLibrary();
    ~MosquittoLibrary();
};
