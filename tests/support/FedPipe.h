#pragma once

// A named pipe with a writer on a thread of its own, for tests of what must
// never be read as a file: whoever opens the pipe for reading gets `bytes`,
// then the end. The writer waits for a reader in short steps and stops when
// the pipe goes, so a pipe nobody reads holds nothing.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class FedPipe {
public:
    FedPipe(const QString &path, QByteArray bytes) : m_path(path)
    {
        // A reader that stops early must not end the test program.
        std::signal(SIGPIPE, SIG_IGN);
        m_valid = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (m_valid)
            m_writer = std::thread([this, bytes = std::move(bytes)] { feed(bytes); });
    }
    ~FedPipe()
    {
        m_stop = true;
        if (m_writer.joinable())
            m_writer.join();
        ::unlink(QFile::encodeName(m_path).constData());
    }
    FedPipe(const FedPipe &) = delete;
    FedPipe &operator=(const FedPipe &) = delete;

    bool isValid() const { return m_valid; }
    const QString &path() const { return m_path; }
    // Whether a reader opened the pipe.
    bool wasOpened() const { return m_opened; }

private:
    void feed(const QByteArray &bytes)
    {
        using namespace std::chrono_literals;
        const QByteArray encoded = QFile::encodeName(m_path);
        int fd = -1;
        while (!m_stop && fd < 0) {
            fd = ::open(encoded.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                std::this_thread::sleep_for(5ms);
        }
        if (fd < 0)
            return;
        m_opened = true;
        qsizetype written = 0;
        while (!m_stop && written < bytes.size()) {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            if (n > 0)
                written += n;
        }
        ::close(fd);
    }

    QString m_path;
    bool m_valid = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_writer;
};
