/*
 * Sends bytes to standard error with raw write calls, continuing after partial writes.
 */
#include "StandardError.h"

#include <cerrno>
#include <unistd.h>

void writeToStandardError(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDERR_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        // Interrupted by a signal before writing anything, so retry.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}
