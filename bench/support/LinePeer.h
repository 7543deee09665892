#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// A stand-in daemon for the control-plane benchmarks, on a Unix socket of its
// own thread: one connection at a time, it reads a request line, writes what
// `answer` makes of it whole, then waits for the client to close.
class LinePeer {
public:
    using Answer = std::function<std::string(const std::string &requestLine)>;

    LinePeer(const std::string &socketPath, Answer answer);
    ~LinePeer();
    LinePeer(const LinePeer &) = delete;
    LinePeer &operator=(const LinePeer &) = delete;

    // What `fd` gives until its first newline (kept with what came after it
    // in the same read) or its end.
    static std::string readLine(int fd);

private:
    void serve();

    Answer m_answer;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
