/*
 * Implements a windowless panel and a factory that gives panels away yet can still list the living
 * ones.
 */
#include "RecordingEmulatorPanel.h"

#include <NativeTerminals/ScrollingEmulatorView.h>

RecordingEmulatorPanel::RecordingEmulatorPanel()
    : m_view(new ScrollingEmulatorView)
{
    m_view->setSize(QSizeF(760, 520));
}

RecordingEmulatorPanel::~RecordingEmulatorPanel()
{
    // The view was created without a parent, so the panel frees it.
    delete m_view;
}

void RecordingEmulatorPanel::close()
{
    // The count rises before the emit, so a slot that calls close() again is counted but emits
    // nothing.
    if (m_closings++ == 0)
        Q_EMIT closing();
}

std::unique_ptr<EmulatorPanel> RecordingEmulatorPanelFactory::createPanel()
{
    auto panel = std::make_unique<RecordingEmulatorPanel>();
    ++m_created;
    // Tracked through a QPointer, which turns null when the owner destroys the panel.
    m_panels.append(panel.get());
    return panel;
}

QList<RecordingEmulatorPanel *> RecordingEmulatorPanelFactory::livePanels() const
{
    QList<RecordingEmulatorPanel *> live;
    for (const QPointer<RecordingEmulatorPanel> &panel : m_panels) {
        if (panel)
            live.append(panel.data());
    }
    return live;
}
