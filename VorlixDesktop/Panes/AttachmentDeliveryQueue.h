#pragma once

#include <QCoro/QCoroTask>

#include <QObject>

#include <coroutine>
#include <functional>
#include <memory>

// Runs attachment deliveries strictly one after another, in the order they
// were handed over, however long each takes. A burst is a run of deliveries
// during which the queue never became empty. A delivery whose queue is gone
// before its turn does not run. Main thread only.
class AttachmentDeliveryQueue : public QObject {
    Q_OBJECT
public:
    using Operation = std::function<QCoro::Task<>()>;

    explicit AttachmentDeliveryQueue(QObject *parent = nullptr) : QObject(parent) {}

    // Deliveries handed over and not finished yet.
    int pending() const { return m_pending; }
    // Runs `operation` after every delivery handed over before it; returns
    // once it has finished. Its errors are its own: they end it, nothing more.
    QCoro::Task<> run(Operation operation);

private:
    // One delivery's place in the line: open once it has finished.
    struct Turn {
        bool finished = false;
        std::coroutine_handle<> next;
        void finish();
        struct Wait {
            std::shared_ptr<Turn> turn;
            bool await_ready() const noexcept { return turn->finished; }
            void await_suspend(std::coroutine_handle<> handle) { turn->next = handle; }
            void await_resume() const noexcept {}
        };
    };

    std::shared_ptr<Turn> m_tail;
    int m_pending = 0;
};
