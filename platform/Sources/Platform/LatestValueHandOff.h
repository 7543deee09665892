#pragma once

#include <WireCore/ThreadHandOff.h>

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

// Hands the latest of a stream of values from a worker thread to an
// object's thread, at most one event waiting at a time: a value published
// while one waits replaces it, so a fast producer never floods the
// receiving thread's event queue and the receiver only sees the newest
// value. Nothing reaches a receiver that is gone. Made on the receiver's
// thread; publish() from any thread, also after the receiver is gone.
template <typename T>
class LatestValueHandOff {
public:
    using Take = std::function<void(T)>;

    // `take` runs on `receiver`'s thread while the receiver lives.
    LatestValueHandOff(QObject *receiver, Take take) : m_state(std::make_shared<State>())
    {
        m_state->receiver = receiver;
        m_state->take = std::move(take);
    }

    void publish(T value) const
    {
        {
            QMutexLocker lock(&m_state->mutex);
            m_state->value = std::move(value);
            if (m_state->waiting)
                return;
            m_state->waiting = true;
        }
        ThreadHandOff::post(m_state->mailbox, [state = m_state] {
            std::optional<T> latest;
            {
                QMutexLocker lock(&state->mutex);
                latest = std::move(state->value);
                state->value.reset();
                state->waiting = false;
            }
            if (latest && state->receiver && state->take)
                state->take(std::move(*latest));
        });
    }

private:
    struct State {
        // Where the calls are posted: lives on the receiver's thread as long
        // as this state, so a post never targets a deleted object.
        QObject *mailbox = new QObject;
        QMutex mutex;
        QPointer<QObject> receiver;  // read on the receiver's thread only
        Take take;
        std::optional<T> value;
        bool waiting = false;
        ~State() { mailbox->deleteLater(); }
    };
    std::shared_ptr<State> m_state;
};
