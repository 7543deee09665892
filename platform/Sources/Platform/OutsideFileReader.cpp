#include "OutsideFileReader.h"

#include "SignalWait.h"

#include <WireCore/ThreadHandOff.h>

#include <QFile>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Result = OutsideFileReader::Result;

constexpr int64_t kChunkBytes = 64 * 1024;

Result failure(int error, OutsideFileReader::Links links)
{
    Result result;
    if (error == ENOENT || error == ENOTDIR) {
        result.kind = Result::Kind::Missing;
    } else if (error == ELOOP && links == OutsideFileReader::Links::Refuse) {
        result.kind = Result::Kind::NotRegularFile;
    } else {
        result.kind = Result::Kind::Failed;
        result.error = QString::fromLocal8Bit(std::strerror(error));
    }
    return result;
}

Result of(Result::Kind kind, int64_t size = 0)
{
    Result result;
    result.kind = kind;
    result.size = size;
    return result;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The reader's own threads. Never destroyed: a thread stuck in the kernel on
// a hung file system cannot be joined, and the process must still end.
QThreadPool &readerPool()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("outside-file-reads"));
        made->setMaxThreadCount(4);
        return made;
    }();
    return *pool;
}

} // namespace

QString OutsideFileReader::Result::describe() const
{
    switch (kind) {
    case Kind::Read:
        return QStringLiteral("read");
    case Kind::Missing:
        return QStringLiteral("not there");
    case Kind::NotRegularFile:
        return QStringLiteral("not a regular file");
    case Kind::TooLarge:
        return QStringLiteral("larger than expected (%1 bytes or more)").arg(size);
    case Kind::TimedOut:
        return QStringLiteral("the file system did not answer in time");
    case Kind::Failed:
        break;
    }
    return error.isEmpty() ? QStringLiteral("could not be read") : error;
}

namespace {

// Opens `encoded` for reading when it is a regular file of at most
// `limitBytes` (any size when negative): looked at first, so a named pipe or
// a device is never even opened; then opened without blocking, so one
// swapped in after the look cannot hold the open, and the descriptor itself
// is checked. Reads on the descriptor then block as usual. A descriptor below
// zero comes with the refusal.
int openRegular(const QByteArray &encoded, OutsideFileReader::Links links, int64_t limitBytes, struct stat *opened,
                Result *refusal)
{
    using Links = OutsideFileReader::Links;
    const auto refuse = [refusal](Result why) {
        *refusal = std::move(why);
        return -1;
    };
    if (encoded.isEmpty())
        return refuse(of(Result::Kind::Missing));
    struct stat before {};
    const int looked = links == Links::Refuse ? ::lstat(encoded.constData(), &before) : ::stat(encoded.constData(), &before);
    if (looked != 0)
        return refuse(failure(errno, links));
    if (!S_ISREG(before.st_mode))
        return refuse(of(Result::Kind::NotRegularFile));
    if (limitBytes >= 0 && before.st_size > limitBytes)
        return refuse(of(Result::Kind::TooLarge, before.st_size));
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(encoded.constData(), flags);
    if (fd < 0)
        return refuse(failure(errno, links));
    Result why;
    if (::fstat(fd, opened) != 0)
        why = failure(errno, links);
    else if (!S_ISREG(opened->st_mode))
        why = of(Result::Kind::NotRegularFile);
    else if (limitBytes >= 0 && opened->st_size > limitBytes)
        why = of(Result::Kind::TooLarge, opened->st_size);
    else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    ::close(fd);
    return refuse(std::move(why));
}

} // namespace

OutsideFileReader::Result OutsideFileReader::readNow(const QString &path, int64_t limitBytes, Links links)
{
    struct stat opened {};
    Result refusal;
    const Descriptor file(openRegular(QFile::encodeName(path), links, limitBytes, &opened, &refusal));
    if (file.get() < 0)
        return refusal;

    // The limit holds whatever the size said: a file that grows, or one whose
    // size tells nothing, stops being read one chunk past it.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(std::min<int64_t>(opened.st_size, limitBytes) + 1));
    for (;;) {
        const int64_t room = std::min<int64_t>(kChunkBytes, limitBytes + 1 - bytes.size());
        const qsizetype start = bytes.size();
        bytes.resize(start + static_cast<qsizetype>(room));
        const ssize_t got = ::read(file.get(), bytes.data() + start, static_cast<size_t>(room));
        if (got < 0) {
            const int error = errno;
            bytes.resize(start);
            if (error == EINTR)
                continue;
            return failure(error, links);
        }
        bytes.resize(start + got);
        if (bytes.size() > limitBytes)
            return of(Result::Kind::TooLarge, std::max<int64_t>(bytes.size(), opened.st_size));
        if (got == 0)
            break;
    }
    Result result;
    result.kind = Result::Kind::Read;
    result.bytes = std::move(bytes);
    result.mode = opened.st_mode & 07777;
    return result;
}

OutsideFileReader::Result OutsideFileReader::readTailNow(const QString &path, int64_t lastBytes, Links links)
{
    struct stat opened {};
    Result refusal;
    const Descriptor file(openRegular(QFile::encodeName(path), links, -1, &opened, &refusal));
    if (file.get() < 0)
        return refusal;
    if (opened.st_size > lastBytes && ::lseek(file.get(), off_t(opened.st_size - lastBytes), SEEK_SET) < 0)
        return failure(errno, links);
    // Never more than asked, also when the file grew since it was looked at.
    QByteArray bytes(static_cast<qsizetype>(std::min<int64_t>(std::max<int64_t>(lastBytes, 0), opened.st_size)),
                     Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failure(errno, links);
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    Result result;
    result.kind = Result::Kind::Read;
    result.bytes = std::move(bytes);
    result.mode = opened.st_mode & 07777;
    return result;
}

QThreadPool *OutsideFileReader::pool() { return &readerPool(); }

QCoro::Task<OutsideFileReader::Result> OutsideFileReader::read(QString path, int64_t limitBytes, Links links,
                                                               std::chrono::milliseconds bound)
{
    // The result travels beside the future, so the pool thread's writes are
    // released before the future finishes and acquired before it is read; a
    // read that outlives the wait writes into it for nobody.
    auto result = std::make_shared<Result>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    ThreadHandOff::start(&readerPool(), [promise, result, path, limitBytes, links] {
        *result = readNow(path, limitBytes, links);
        ThreadHandOff::release(result.get());
        promise->finish();
    });
    QFutureWatcher<void> watcher;
    watcher.setFuture(future);
    if (!future.isFinished()) {
        const auto finished = co_await SignalWait(&watcher, &QFutureWatcherBase::finished, bound);
        if (!finished && !future.isFinished())
            co_return of(Result::Kind::TimedOut);
    }
    ThreadHandOff::acquire(result.get());
    co_return std::move(*result);
}
