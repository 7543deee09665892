#pragma once

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>

#include <cstdint>

// Reads a file the user handed over (dropped, picked or pasted) so it can be
// sent: only a regular file, looked at before opening and again on the opened
// descriptor (a named pipe or a device is never read, and one swapped in
// after the look cannot hold the reader), and never more than a limit,
// counted while reading whatever the file's size said.
class BoundedFileReader {
public:
    struct Result {
        enum class Kind { Read, Missing, NotRegularFile, TooLarge, Failed };
        Kind kind = Kind::Failed;
        QByteArray bytes;  // Read
        int64_t size = 0;  // TooLarge: the file holds at least this many bytes
        QString error;  // Failed: the system's reason

        bool ok() const { return kind == Kind::Read; }
    };

    // Blocks on the file system: any thread but the GUI thread.
    static Result readNow(const QString &path, int64_t limitBytes);
    // The same on the thread pool; resumes on the calling thread.
    static QCoro::Task<Result> read(QString path, int64_t limitBytes);
};
