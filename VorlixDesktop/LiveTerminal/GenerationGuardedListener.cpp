/*
 * Stands between one terminal attach and the coordinator, passing on only the events of the attach
 * the coordinator is on now. Each callback asks current() for the target; when it gets one, it
 * gives the target's deliverInOrder() a closure that calls the matching handler, and a null answer
 * ends the callback there. The expected generation is fixed at construction, so a listener stops
 * delivering once the coordinator's generation moves on.
 */
#include "GenerationGuardedListener.h"

#include "MacRealTerminalWebViewCoordinator.h"

GenerationGuardedListener::GenerationGuardedListener(MacRealTerminalWebViewCoordinator *target,
                                                     int64_t expectedGeneration)
    : m_target(target), m_expectedGeneration(expectedGeneration)
{
}

// Returns the target only while its generation equals the expected one and it is not torn down.
// With 3 expected and the target at 4, an OUTPUT of 120 bytes emits supersededFrame("OUTPUT", 3,
// 4, 120) and is dropped.
MacRealTerminalWebViewCoordinator *GenerationGuardedListener::current(const char *kind, qsizetype byteCount) const
{
    MacRealTerminalWebViewCoordinator *target = m_target.data();
    if (!target)
        return nullptr;
    if (target->m_attachGeneration == m_expectedGeneration && !target->m_torndown)
        return target;
    // A null kind drops the event without a signal, and so does a torn-down target, even when the
    // generations match.
    if (kind && !target->m_torndown)
        Q_EMIT target->supersededFrame(QString::fromLatin1(kind), m_expectedGeneration, target->m_attachGeneration,
                                       byteCount);
    return nullptr;
}

void GenerationGuardedListener::onReady(const TerminalProtocol::ReadyPayload &payload)
{
    if (auto *target = current("READY", 0))
        target->deliverInOrder(
            [target, payload, generation = m_expectedGeneration] { target->handleReady(payload, generation); });
}

void GenerationGuardedListener::onOutput(const QByteArray &bytes)
{
    // The closure holds its own copy of the bytes, so it does not depend on the caller's
    // reference, and it carries the generation they came under.
    if (auto *target = current("OUTPUT", bytes.size()))
        target->deliverInOrder(
            [target, bytes, generation = m_expectedGeneration] { target->handleOutput(bytes, generation); });
}

void GenerationGuardedListener::onExit(const TerminalProtocol::ExitPayload &payload)
{
    if (auto *target = current("EXIT", 0))
        target->deliverInOrder([target, payload] { target->handleExit(payload); });
}

void GenerationGuardedListener::onError(const QString &message)
{
    if (auto *target = current("ERROR", 0))
        target->deliverInOrder([target, message] { target->handleError(message); });
}

void GenerationGuardedListener::onRefused(int status, const QString &message)
{
    // A refusal goes to the same handler as onError() and is reported under the same kind when
    // superseded, but it also passes its status.
    if (auto *target = current("ERROR", 0))
        target->deliverInOrder([target, status, message] { target->handleError(message, status); });
}

void GenerationGuardedListener::onGeometry(int64_t cols, int64_t rows)
{
    if (auto *target = current("GEOMETRY", 0))
        target->deliverInOrder([target, cols, rows] { target->handleGeometry(cols, rows); });
}

void GenerationGuardedListener::onHistory(const QByteArray &bytes)
{
    if (auto *target = current("HISTORY", bytes.size()))
        target->deliverInOrder(
            [target, bytes, generation = m_expectedGeneration] { target->handleHistory(bytes, generation); });
}

void GenerationGuardedListener::onHistoryEnd()
{
    // An end marker carries no terminal bytes, so its count is 0.
    if (auto *target = current("HISTORY_END", 0))
        target->deliverInOrder([target, generation = m_expectedGeneration] { target->handleHistoryEnd(generation); });
}

void GenerationGuardedListener::onHistoryOlder(const QByteArray &bytes)
{
    if (auto *target = current("HISTORY_OLDER", bytes.size()))
        target->deliverInOrder([target, bytes] { target->handleHistoryOlder(bytes); });
}

void GenerationGuardedListener::onHistoryOlderEnd(bool atTop, int64_t lines)
{
    if (auto *target = current("HISTORY_OLDER_END", 0))
        target->deliverInOrder([target, atTop, lines] { target->handleHistoryOlderEnd(atTop, lines); });
}

void GenerationGuardedListener::onReconnecting(int64_t attempt, int64_t)
{
    // A superseded transport's reconnect never shows in the current view.
    if (auto *target = current(nullptr, 0))
        target->deliverInOrder([target, attempt] { target->handleReconnecting(attempt); });
}

void GenerationGuardedListener::onPongMode(const QString &mode)
{
    // The null kind keeps a superseded mode report out of supersededFrame.
    if (auto *target = current(nullptr, 0))
        target->deliverInOrder([target, mode] { target->handlePongMode(mode); });
}

void GenerationGuardedListener::onMouseMode(bool enabled)
{
    if (auto *target = current(nullptr, 0))
        target->deliverInOrder(
            [target, enabled, generation = m_expectedGeneration] { target->handleMouseMode(enabled, generation); });
}

void GenerationGuardedListener::onDesktopWheelMode(const TerminalProtocol::MouseModePayload &payload)
{
    // The whole payload is copied in, so the handler gets it as it was when the event came.
    if (auto *target = current(nullptr, 0))
        target->deliverInOrder([target, payload, generation = m_expectedGeneration] {
            target->handleDesktopWheelMode(payload, generation);
        });
}
