#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>

class QObject;

// Installs a copy of the running AppImage where it belongs (the move to
// ~/Applications): the file is streamed to the destination on a worker
// thread, hashed on the way, made executable, read back and compared with
// what was read (SHA-256 and size), and only then the original is removed.
// A copy that does not match is removed again and the original stays.
class AppImageInstall {
public:
    struct Result {
        bool installed = false;
        // Why it failed, for the user; or, when installed, why the original
        // could not be removed (empty when it was).
        QString error;
    };
    // Bytes copied so far and the source's size (0 when it cannot be known).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // The whole install on the calling thread; `progress` is called there.
    static Result copyVerified(const QString &source, const QString &destination, const Progress &progress = {});
    // The same on a worker thread of its own; progress reaches `progress` on
    // the GUI thread while `receiver` lives.
    static QCoro::Task<Result> run(QString source, QString destination, QObject *receiver, Progress progress);
};
