#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A cancellation signal shared between a caller and the operations it starts.
// Copies share one state; cancel() may be called from any thread, and callbacks
// run on the cancelling thread (or at once when registered after the cancel).
// A default-constructed token can be cancelled too; it simply has no holders yet.
class CancellationToken {
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;

    // Returns a registration id; 0 when the callback already ran.
    quint64 onCancel(std::function<void()> callback) const;
    void removeCallback(quint64 id) const;

private:
    struct State {
        std::mutex lock;
        bool cancelled = false;
        quint64 nextId = 1;
        std::vector<std::pair<quint64, std::function<void()>>> callbacks;
    };
    std::shared_ptr<State> m_state;
};
