#pragma once

#include "PaneContentStore.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CanvasCommandBus;

// The selected pane's transcript as a viewer shows it: every change the
// content store publishes goes on to the canvas and is the time of the last
// update; the store's load phase and capture health are published beside the
// two facts the canvas reports back (whether it follows new output, how many
// new lines it holds back meanwhile). Switching the shown pane starts the
// canvas afresh and forgets the last update. Main thread.
class PaneTranscript : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a terminal viewer model")
    // Invalid before the first change of the shown pane's transcript.
    Q_PROPERTY(QDateTime lastUpdate READ lastUpdate NOTIFY lastUpdateChanged)
    Q_PROPERTY(bool isPinnedToBottom READ isPinnedToBottom WRITE setPinnedToBottom NOTIFY isPinnedToBottomChanged)
    Q_PROPERTY(LoadState terminalLoadState READ terminalLoadState NOTIFY terminalLoadStateChanged)
    Q_PROPERTY(PaneContentStore::CaptureHealth terminalFeedHealth READ terminalFeedHealth
                   NOTIFY terminalFeedHealthChanged)
    Q_PROPERTY(int pausedNewLineCount READ pausedNewLineCount WRITE setPausedNewLineCount
                   NOTIFY pausedNewLineCountChanged)
public:
    PaneTranscript(PaneContentStore &content, CanvasCommandBus &canvas, QObject *parent = nullptr);

    const std::optional<QDateTime> &lastUpdateTime() const { return m_lastUpdate; }
    QDateTime lastUpdate() const { return m_lastUpdate.value_or(QDateTime()); }
    bool isPinnedToBottom() const { return m_isPinnedToBottom; }
    void setPinnedToBottom(bool pinned);
    const LoadState &terminalLoadState() const { return m_content.loadState(); }
    PaneContentStore::CaptureHealth terminalFeedHealth() const { return m_content.captureHealth(); }
    int pausedNewLineCount() const { return m_pausedNewLineCount; }
    void setPausedNewLineCount(int count);

    // Shows `paneId` (or none): the canvas is told of the switch, the content
    // store polls the pane and the last update is forgotten.
    void switchTo(const std::optional<QString> &paneId);

Q_SIGNALS:
    void lastUpdateChanged();
    void isPinnedToBottomChanged();
    void terminalLoadStateChanged();
    void terminalFeedHealthChanged();
    void pausedNewLineCountChanged();

private:
    PaneContentStore &m_content;
    CanvasCommandBus &m_canvas;
    std::optional<QDateTime> m_lastUpdate;
    bool m_isPinnedToBottom = true;
    int m_pausedNewLineCount = 0;
};
