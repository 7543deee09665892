#pragma once

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <sys/types.h>

class QThreadPool;

// The one way to read a file that another program or the user controls: the
// local task file, the port allowlist, the wallpaper, the daemon's .env,
// agents' configurations, manifests and plans, catalogue files, dropped and
// picked files. Only a regular file is read: it is opened without blocking
// (a named pipe at the path never holds the reader) and, where no link is
// expected, without following one, and the opened descriptor itself is
// checked. Never more than the caller's limit is read, counted while reading
// whatever the file's size said.
//
// readNow() blocks on the file system (a stuck network home holds it), so
// it belongs on a worker or a serial queue of the caller's own, never the
// GUI thread. read() runs on a pool of its own, never Qt's global one (whose
// threads the renderer and QtConcurrent share), and stops waiting after a
// bound: a read that hangs costs one of this pool's threads, never the app.
class OutsideFileReader {
public:
    enum class Links {
        Follow,  // a link at the path leads to the file (dotfiles, say)
        Refuse,  // the app's own files: a link there is not read
    };

    struct Result {
        enum class Kind { Read, Missing, NotRegularFile, TooLarge, Failed, TimedOut };
        Kind kind = Kind::Failed;
        QByteArray bytes;  // Read
        mode_t mode = 0;   // Read: the file's permission bits
        int64_t size = 0;  // TooLarge: the file holds at least this many bytes
        QString error;     // Failed: the system's reason

        bool ok() const { return kind == Kind::Read; }
        bool missing() const { return kind == Kind::Missing; }
        // A short English account of a failed read, for logs and for
        // messages that show it as a value.
        QString describe() const;
    };

    static constexpr std::chrono::milliseconds defaultBound{15000};

    static Result readNow(const QString &path, int64_t limitBytes, Links links = Links::Follow);
    // The last `lastBytes` of a file of any size (a log another program
    // writes), under the same checks.
    static Result readTailNow(const QString &path, int64_t lastBytes, Links links = Links::Follow);
    // readNow() on the reader's own pool; resumes on the calling thread
    // (which needs an event loop), with TimedOut once `bound` has passed.
    static QCoro::Task<Result> read(QString path, int64_t limitBytes, Links links = Links::Follow,
                                    std::chrono::milliseconds bound = defaultBound);
    // The reader's pool, also for a change of such a file that reads it and
    // writes it back (QtConcurrent::run(OutsideFileReader::pool(), …)).
    static QThreadPool *pool();
};
