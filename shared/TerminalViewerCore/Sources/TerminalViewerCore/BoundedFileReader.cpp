#include "BoundedFileReader.h"

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <QCoroFuture>

#include <WireCore/ThreadHandOff.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Result = BoundedFileReader::Result;

constexpr int64_t readChunkBytes = 64 * 1024;

Result failure(int error)
{
    Result result;
    if (error == ENOENT || error == ENOTDIR) {
        result.kind = Result::Kind::Missing;
        return result;
    }
    result.kind = Result::Kind::Failed;
    result.error = QString::fromLocal8Bit(std::strerror(error));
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

} // namespace

BoundedFileReader::Result BoundedFileReader::readNow(const QString &path, int64_t limitBytes)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat before {};
    if (::stat(encoded.constData(), &before) != 0)
        return failure(errno);
    if (!S_ISREG(before.st_mode))
        return of(Result::Kind::NotRegularFile);
    if (before.st_size > limitBytes)
        return of(Result::Kind::TooLarge, before.st_size);

    // Non-blocking, so that an item swapped for a pipe since the look cannot
    // hold the open; the descriptor itself is then checked to be a file.
    const Descriptor file(::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return failure(errno);
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return failure(errno);
    if (!S_ISREG(opened.st_mode))
        return of(Result::Kind::NotRegularFile);
    if (opened.st_size > limitBytes)
        return of(Result::Kind::TooLarge, opened.st_size);
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);

    // The limit holds whatever the size said: a file that grows, or one whose
    // size tells nothing, stops being read one chunk past it.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(std::min<int64_t>(opened.st_size, limitBytes) + 1));
    for (;;) {
        const int64_t room = std::min<int64_t>(readChunkBytes, limitBytes + 1 - bytes.size());
        const qsizetype start = bytes.size();
        bytes.resize(start + static_cast<qsizetype>(room));
        const ssize_t got = ::read(file.get(), bytes.data() + start, static_cast<size_t>(room));
        if (got < 0) {
            const int error = errno;
            bytes.resize(start);
            if (error == EINTR)
                continue;
            return failure(error);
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
    return result;
}

QCoro::Task<BoundedFileReader::Result> BoundedFileReader::read(QString path, int64_t limitBytes)
{
    // The result travels beside the future, so the pool thread's writes are
    // released before the future finishes and acquired before it is read.
    auto result = std::make_shared<Result>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    ThreadHandOff::start(QThreadPool::globalInstance(), [promise, result, path, limitBytes] {
        *result = readNow(path, limitBytes);
        ThreadHandOff::release(result.get());
        promise->finish();
    });
    co_await future;
    ThreadHandOff::acquire(result.get());
    co_return std::move(*result);
}
