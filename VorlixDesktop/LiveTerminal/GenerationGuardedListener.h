#pragma once

#include <LiveTerminalCore/TerminalMirrorListener.h>

#include <QPointer>

#include <cstdint>

class MacRealTerminalWebViewCoordinator;

// The listener every transport of a terminal view gets: it passes a call on
// to the coordinator only while the attach it was made for is the current
// one. Frames of a superseded attach are reported as superseded (or dropped),
// and its reconnect notices never reach the view's state. Accepted calls
// reach the coordinator in arrival order, after any history join it runs.
class GenerationGuardedListener : public TerminalMirrorListener {
public:
    GenerationGuardedListener(MacRealTerminalWebViewCoordinator *target, int64_t expectedGeneration);

    int64_t expectedGeneration() const { return m_expectedGeneration; }

    void onReady(const TerminalProtocol::ReadyPayload &payload) override;
    void onOutput(const QByteArray &bytes) override;
    void onExit(const TerminalProtocol::ExitPayload &payload) override;
    void onError(const QString &message) override;
    void onRefused(int status, const QString &message) override;
    void onGeometry(int64_t cols, int64_t rows) override;
    void onHistory(const QByteArray &bytes) override;
    void onHistoryEnd() override;
    void onHistoryOlder(const QByteArray &bytes) override;
    void onHistoryOlderEnd(bool atTop, int64_t lines) override;
    void onReconnecting(int64_t attempt, int64_t delayMs) override;
    void onPongMode(const QString &mode) override;
    void onMouseMode(bool enabled) override;
    void onDesktopWheelMode(const TerminalProtocol::MouseModePayload &payload) override;

private:
    // The coordinator when this listener's attach is current; otherwise none,
    // after reporting the frame as superseded when `kind` is given.
    MacRealTerminalWebViewCoordinator *current(const char *kind, qsizetype byteCount) const;

    QPointer<MacRealTerminalWebViewCoordinator> m_target;
    int64_t m_expectedGeneration;
};
