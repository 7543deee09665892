#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

// Writes all bytes to a descriptor, retrying short and interrupted writes;
// stops at the first failure. Async-signal-safe: usable in signal handlers.
inline void signalSafeWriteAll(int fd, const char *data, std::ptrdiff_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        length -= n;
    }
}
