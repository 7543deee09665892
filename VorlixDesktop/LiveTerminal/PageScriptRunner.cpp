#include "PageScriptRunner.h"

#include <Platform/SignalWait.h>

#include <QDeadlineTimer>
#include <QPointer>

PageScriptRunner::PageScriptRunner(QObject *parent) : QObject(parent)
{
    // The answer of an evaluation under way is kept until it takes it: one
    // that comes while its evaluation is not waiting (answers for two
    // evaluations in one turn of the loop) is not lost.
    connect(this, &PageScriptRunner::finished, this, [this](quint64 ticket, const QVariant &result) {
        if (const auto awaited = m_answers.find(ticket); awaited != m_answers.end())
            awaited->emplace(result);
    });
}

QCoro::Task<QVariant> PageScriptRunner::evaluate(QString script, std::chrono::milliseconds timeout)
{
    QPointer<PageScriptRunner> self(this);
    const quint64 ticket = run(script);
    m_answers.insert(ticket, std::nullopt);
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        if (const std::optional<QVariant> answer = m_answers.value(ticket)) {
            m_answers.remove(ticket);
            co_return *answer;
        }
        if (deadline.hasExpired()) {
            m_answers.remove(ticket);
            co_return QVariant();
        }
        const auto remaining = std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
        co_await SignalWait(self.data(), &PageScriptRunner::finished, remaining);
        if (!self)
            co_return QVariant();
    }
}
