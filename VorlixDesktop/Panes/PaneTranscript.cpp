/*
 * Connects the content store to the canvas and republishes the store's signals as its own. Each
 * transcript change is stamped with the current UTC time before it is applied to the canvas, and a
 * resync request travels the other way, from canvas to store.
 */
#include "PaneTranscript.h"

#include "CanvasCommandBus.h"

PaneTranscript::PaneTranscript(PaneContentStore &content, CanvasCommandBus &canvas, QObject *parent)
    : QObject(parent), m_content(content), m_canvas(canvas)
{
    connect(&content, &PaneContentStore::transcriptChanged, this, [this](const LineDiffer::Change &change) {
        m_lastUpdate = QDateTime::currentDateTimeUtc();
        Q_EMIT lastUpdateChanged();
        m_canvas.apply(change);
    });
    connect(&content, &PaneContentStore::loadStateChanged, this, &PaneTranscript::terminalLoadStateChanged);
    connect(&content, &PaneContentStore::captureHealthChanged, this, &PaneTranscript::terminalFeedHealthChanged);
    // A canvas attached to a new text view asks for the whole transcript again.
    connect(&canvas, &CanvasCommandBus::resyncRequested, &content, &PaneContentStore::resync);
}

void PaneTranscript::setPinnedToBottom(bool pinned)
{
    // An unchanged value emits nothing, which keeps a two-way QML binding from looping.
    if (pinned == m_isPinnedToBottom)
        return;
    m_isPinnedToBottom = pinned;
    Q_EMIT isPinnedToBottomChanged();
}

void PaneTranscript::setPausedNewLineCount(int count)
{
    if (count == m_pausedNewLineCount)
        return;
    m_pausedNewLineCount = count;
    Q_EMIT pausedNewLineCountChanged();
}

void PaneTranscript::switchTo(const std::optional<QString> &paneId)
{
    // The canvas goes first, so a change published while the store selects the pane reaches it
    // after the switch.
    m_canvas.perform(CanvasCommandBus::Action::PaneSwitched);
    m_content.select(paneId);
    m_lastUpdate.reset();
    Q_EMIT lastUpdateChanged();
}
