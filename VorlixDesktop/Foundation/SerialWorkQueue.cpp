/*
 * Callers append work to m_items under m_mutex, and one worker thread, created by the first post,
 * takes it from the front. The destructor sets m_stopping and joins, and the worker leaves only
 * when m_items is empty, so work accepted before the stop still runs.
 */
#include "SerialWorkQueue.h"

#include <future>
#include <pthread.h>

SerialWorkQueue::SerialWorkQueue(QString label)
    : m_label(std::move(label))
{
}

SerialWorkQueue::~SerialWorkQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialWorkQueue::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_items.push_back(std::move(work));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void SerialWorkQueue::postAndWait(std::function<void()> work)
{
    // The queue's thread would wait for an item that cannot start until it returns, so it runs the
    // work at once, ahead of anything queued.
    if (isCurrentThread()) {
        work();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    post([work = std::move(work), done] {
        work();
        done->set_value();
    });
    {
        // Once m_stopping is set, post drops the work and nothing fulfils the promise, so waiting
        // could hang.
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
    }
    finished.wait();
}

bool SerialWorkQueue::isCurrentThread() const
{
    return m_threadId.load() == std::this_thread::get_id();
}

void SerialWorkQueue::run()
{
    m_threadId.store(std::this_thread::get_id());
    // Thread names are limited to 15 bytes; keep the label's end, its purpose.
    const QByteArray name = m_label.toUtf8().right(15);
    ::pthread_setname_np(::pthread_self(), name.constData());
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_items.empty(); });
            if (m_items.empty())
                return;
            work = std::move(m_items.front());
            m_items.pop_front();
        }
        // Runs with m_mutex released, so the work may itself post.
        work();
    }
}
