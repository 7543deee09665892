/*
 * Defines write(), pwrite(), pwrite64() and writev() for the program, so calls that resolve to
 * them pass a check before reaching the next definition in library order. That check, mayWrite(),
 * finds the file behind the descriptor and charges the write to one global disk record, or refuses
 * it with ENOSPC. A FullDisk object fills that record when made and marks it as no longer standing
 * when destroyed. A mutex guards the record, and an atomic flag spares writes the lock while no
 * disk stands.
 */
#include "FullDisk.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

struct Disk {
    std::mutex mutex;
    bool standing = false;
    QByteArray folder;  // with a trailing slash
    QByteArray namePart;
    int64_t spaceLeft = 0;
    // Writes still allowed, when the disk fills by count; -1 when by size.
    int writesLeft = -1;
    int refusals = 0;
};

Disk disk;
// Read without the lock first, so writes pass straight through while no disk stands.
std::atomic<bool> anyStanding{false};

template <typename Function>
Function next(const char *name)
{
    // RTLD_NEXT looks past this definition; a plain lookup could find the wrapper itself and
    // recurse without end.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether a write of `bytes` to `fd` may go ahead; sets errno when not.
bool mayWrite(int fd, size_t bytes)
{
    if (!anyStanding.load(std::memory_order_acquire) || bytes == 0)
        return true;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    // The descriptor's link under /proc gives the file's path, which the folder and name part are
    // matched against.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return true;
    const QByteArray path(target, length);
    std::lock_guard lock(disk.mutex);
    // Checked again under the lock, since the disk may have gone after the first look at the flag.
    if (!disk.standing || !path.startsWith(disk.folder))
        return true;
    if (!disk.namePart.isEmpty() && !path.mid(path.lastIndexOf('/') + 1).contains(disk.namePart))
        return true;
    // A refused write takes nothing: with 10 bytes left, 6 pass and leave 4, then 5 are refused,
    // yet 4 still fit.
    if (disk.writesLeft >= 0 ? disk.writesLeft == 0 : int64_t(bytes) > disk.spaceLeft) {
        ++disk.refusals;
        errno = ENOSPC;
        return false;
    }
    if (disk.writesLeft >= 0)
        --disk.writesLeft;
    else
        disk.spaceLeft -= int64_t(bytes);
    return true;
}

size_t lengthOf(const struct iovec *vector, int count)
{
    size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += vector[i].iov_len;
    return total;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *buffer, size_t bytes)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    return mayWrite(fd, bytes) ? real(fd, buffer, bytes) : -1;
}

ssize_t pwrite(int fd, const void *buffer, size_t bytes, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    return mayWrite(fd, bytes) ? real(fd, buffer, bytes, offset) : -1;
}

ssize_t pwrite64(int fd, const void *buffer, size_t bytes, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    return mayWrite(fd, bytes) ? real(fd, buffer, bytes, offset) : -1;
}

ssize_t writev(int fd, const struct iovec *vector, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int)>("writev");
    return mayWrite(fd, lengthOf(vector, count)) ? real(fd, vector, count) : -1;
}

} // extern "C"

FullDisk::FullDisk(const QString &folder, int64_t spaceLeft, const QString &namePart)
{
    std::lock_guard lock(disk.mutex);
    if (disk.standing)
        qFatal("FullDisk: only one full disk at a time");
    disk.standing = true;
    // The descriptors name the file with every link resolved.
    disk.folder = QFile::encodeName(QDir(folder).canonicalPath()) + '/';
    disk.namePart = QFile::encodeName(namePart);
    disk.spaceLeft = spaceLeft;
    disk.writesLeft = -1;
    disk.refusals = 0;
    anyStanding.store(true, std::memory_order_release);
}

FullDisk::FullDisk(const QString &folder, Writes writes)
    : FullDisk(folder)
{
    // The delegated constructor has released the mutex by now, so it can be taken again. Negative
    // counts become 0, since -1 would mean filling by size; with 2 allowed, the third write is
    // refused.
    std::lock_guard lock(disk.mutex);
    disk.writesLeft = std::max(writes.allowed, 0);
}

FullDisk::~FullDisk()
{
    std::lock_guard lock(disk.mutex);
    disk.standing = false;
    anyStanding.store(false, std::memory_order_release);
}

int FullDisk::refusals() const
{
    std::lock_guard lock(disk.mutex);
    return disk.refusals;
}
