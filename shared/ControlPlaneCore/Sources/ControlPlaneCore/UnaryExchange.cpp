#include "UnaryExchange.h"

#include "ControlPlaneError.h"
#include "DaemonUnavailable.h"
#include "NDJSONConnection.h"
#include "OperationCancelled.h"
#include "OutcomeAwaiter.h"
#include "RequestFrame.h"
#include "ResumeOnce.h"
#include "UnaryResponse.h"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

int timeoutMilliseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms);
}

// Runs fn on the thread of `context`: at once when already there.
void onQueue(QObject *context, std::function<void()> fn)
{
    if (!context)
        return;
    if (QThread::currentThread() == context->thread())
        fn();
    else
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

}  // namespace

QCoro::Task<nlohmann::json> UnaryExchange::run(Target target, QString zav, JSONValue::Object args,
                                               double timeoutSeconds, CancellationToken cancel)
{
    // A request cancelled before it starts ends at once and opens nothing.
    if (cancel.isCancelled())
        throw OperationCancelled();

    RequestFrame frame{RequestFrame::newId(), zav, std::move(args), target.token};
    const QByteArray line = frame.encode();
    const QString requestId = frame.id;

    // The request's queue: every connection event, the timer and the resume
    // of this coroutine run on this thread, through this object.
    std::unique_ptr<QObject> queue(new QObject);
    queue->setObjectName(QStringLiteral("com.quindarvel.vorlix-status.control-plane"));
    QObject *queuePtr = queue.get();

    std::shared_ptr<NDJSONConnection> connection = NDJSONConnection::create(target.socketPath, queuePtr);

    struct Outcome {
        nlohmann::json data;
        std::exception_ptr error;
    };
    auto guard = std::make_shared<ResumeOnce<Outcome>>();
    auto *timer = new QTimer(queuePtr);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    quint64 cancelRegistration = 0;

    std::weak_ptr<NDJSONConnection> weakConnection = connection;
    auto start = [&, queuePtr, timer, guard, weakConnection] {
        QObject::connect(timer, &QTimer::timeout, queuePtr, [guard, weakConnection, zav] {
            guard->resume(Outcome{{}, std::make_exception_ptr(ControlPlaneError::timeout(zav))});
            if (auto c = weakConnection.lock())
                c->finish();
        });
        timer->start(timeoutMilliseconds(timeoutSeconds));
        QPointer<QTimer> timerRef(timer);
        guard->setOnResume([queuePtr, timerRef] {
            onQueue(queuePtr, [timerRef] {
                if (timerRef)
                    timerRef->stop();
            });
        });
        // The cancel step: complete with the cancellation, then close the
        // connection on its queue.
        cancelRegistration = cancel.onCancel([guard, weakConnection] {
            guard->resume(Outcome{{}, std::make_exception_ptr(OperationCancelled())});
            if (auto c = weakConnection.lock())
                c->close();
        });
        if (auto c = weakConnection.lock()) {
            c->start(
                [weakConnection, line] {
                    if (auto c = weakConnection.lock())
                        c->sendLine(line);
                },
                [weakConnection, guard, requestId](const QByteArray &received) {
                    std::optional<UnaryResponse> response = UnaryResponse::parse(received, requestId);
                    if (!response)
                        return;
                    guard->resume(Outcome{std::move(response->data), response->error});
                    if (auto c = weakConnection.lock())
                        c->finish();
                },
                [guard](std::exception_ptr error) {
                    if (!error)
                        error = std::make_exception_ptr(DaemonUnavailable(QStringLiteral("connection closed before response")));
                    guard->resume(Outcome{{}, error});
                });
        }
    };

    Outcome outcome = co_await OutcomeAwaiter<Outcome>(guard, queuePtr, start);
    cancel.removeCallback(cancelRegistration);
    timer->stop();
    connection->finish();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.data);
}
