#pragma once

#include <QString>

#include <cstdint>

// A full (or nearly full) disk for the code under test, without touching the
// machine: while one stands, writes into regular files below `folder` fail
// with "No space left on device" (ENOSPC) once they would add more than
// `spaceLeft` bytes in all. With `namePart`, only files whose name holds it
// take from that space (a disk with room for the file but not its backup).
//
// It stands in for the C library's write(), pwrite() and writev() in the
// test program that links it (Qt's file classes and the app's writers call
// these); with no FullDisk standing they pass straight through. One at a time.
//
// With `Writes`, the disk fills after that many writes instead, whatever their
// size: stepping it up walks a task through every point a disk can fill at.
class FullDisk {
public:
    struct Writes {
        int allowed = 0;
    };

    explicit FullDisk(const QString &folder, int64_t spaceLeft = 0, const QString &namePart = {});
    FullDisk(const QString &folder, Writes writes);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // Writes refused so far.
    int refusals() const;
};
