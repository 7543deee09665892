#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs submitted work one item at a time, in submission order, on a thread of
// its own (started at the first submission). Work still queued when it is
// destroyed is run before its thread ends.
class SerialWorkQueue {
public:
    explicit SerialWorkQueue(QString label);
    ~SerialWorkQueue();
    SerialWorkQueue(const SerialWorkQueue &) = delete;
    SerialWorkQueue &operator=(const SerialWorkQueue &) = delete;

    void post(std::function<void()> work);
    // Runs the work on the queue and returns when it is done. Must not be
    // called from the queue's own thread.
    void postAndWait(std::function<void()> work);
    bool isCurrentThread() const;
    QString label() const { return m_label; }

private:
    void run();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_items;
    bool m_stopping = false;
    std::thread m_thread;
    // Set by the queue's thread before it runs any work; read from any thread.
    std::atomic<std::thread::id> m_threadId{};
};
