#pragma once

// A pane content source whose answers the test scripts, for the pane model's
// pollers: each capture takes the next scripted outcome (a text or an error,
// optionally after a delay); the last outcome repeats. Every call is recorded
// with its pane id and time limit. Header only: link TerminalViewerCore.

#include <TerminalViewerCore/PaneContentSource.h>

#include <QCoroTimer>

#include <QList>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

class ScriptedPaneSource final : public PaneContentSource {
public:
    struct Outcome {
        std::optional<QString> text;  // none: fails
        int delayMs = 0;
        QString error = QStringLiteral("capture failed");
    };
    struct Call {
        QString paneId;
        std::optional<double> timeout;
        bool withTimeoutParameter = false;
    };

    static Outcome text(const QString &content, int delayMs = 0) { return {content, delayMs, {}}; }
    static Outcome failure(const QString &error = QStringLiteral("capture failed"), int delayMs = 0)
    {
        return {std::nullopt, delayMs, error};
    }

    void script(QList<Outcome> outcomes) { m_outcomes = std::move(outcomes); m_next = 0; }
    // Per pane: the outcome for a pane id, else the script.
    void setResponder(std::function<std::optional<Outcome>(const QString &paneId)> responder) { m_responder = std::move(responder); }
    const QList<Call> &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    QCoro::Task<QString> captureContent(QString paneId) override { return answer(std::move(paneId), std::nullopt, false); }
    QCoro::Task<QString> captureContent(QString paneId, std::optional<double> timeout) override
    {
        return answer(std::move(paneId), timeout, true);
    }

private:
    QCoro::Task<QString> answer(QString paneId, std::optional<double> timeout, bool withTimeout)
    {
        m_calls.append({paneId, timeout, withTimeout});
        std::optional<Outcome> outcome = m_responder ? m_responder(paneId) : std::nullopt;
        if (!outcome) {
            if (m_outcomes.isEmpty())
                throw std::runtime_error("nothing scripted");
            outcome = m_outcomes.at(std::min<qsizetype>(m_next, m_outcomes.size() - 1));
            ++m_next;
        }
        if (outcome->delayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(outcome->delayMs));
        if (!outcome->text)
            throw std::runtime_error(outcome->error.toStdString());
        co_return *outcome->text;
    }

    QList<Outcome> m_outcomes;
    qsizetype m_next = 0;
    std::function<std::optional<Outcome>(const QString &)> m_responder;
    QList<Call> m_calls;
};
