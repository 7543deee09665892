#include "PageScriptRunner.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QPointer>

QCoro::Task<QVariant> PageScriptRunner::evaluate(QString script, std::chrono::milliseconds timeout)
{
    QPointer<PageScriptRunner> self(this);
    const quint64 ticket = run(script);
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        const auto remaining = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
        const auto answer = co_await qCoro(self.data(), &PageScriptRunner::finished, remaining);
        if (!self || !answer)
            co_return QVariant();
        if (std::get<0>(*answer) == ticket)
            co_return std::get<1>(*answer);
        if (deadline.hasExpired())
            co_return QVariant();
    }
}
