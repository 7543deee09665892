/*
 * Keeps a copy of the selected pane's row and derives the machine name and symbol on demand.
 * Changes of selection, selected pane or roster all lead to updateRow, which signals only when the
 * row differs; a change of remote target only makes the machine texts be read again.
 */
#include "PaneHeaderState.h"

#include <Panes/PaneListStore.h>
#include <Panes/TerminalViewerModel.h>

PaneHeaderState::PaneHeaderState(QObject *parent) : QObject(parent) {}

void PaneHeaderState::setModel(TerminalViewerModel *model)
{
    if (model == m_model)
        return;
    // Both the model and its pane list were connected, so both are cut off; otherwise the old
    // roster would still drive this header.
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
        disconnect(m_model->paneList(), nullptr, this, nullptr);
    }
    m_model = model;
    if (m_model) {
        connect(m_model, &TerminalViewerModel::selectedPaneIdChanged, this, &PaneHeaderState::updateRow);
        connect(m_model, &TerminalViewerModel::selectedPaneChanged, this, &PaneHeaderState::updateRow);
        connect(m_model->paneList(), &PaneListStore::groupsChanged, this, &PaneHeaderState::updateRow);
        connect(m_model, &TerminalViewerModel::remoteTargetChanged, this, &PaneHeaderState::machineChanged);
    }
    Q_EMIT modelChanged();
    Q_EMIT machineChanged();
    // Runs after m_model is replaced, since it reads the row from there; a null model clears the
    // row.
    updateRow();
}

void PaneHeaderState::setLocalMachineName(const QString &name)
{
    if (name == m_localMachineName)
        return;
    m_localMachineName = name;
    Q_EMIT machineChanged();
}

void PaneHeaderState::updateRow()
{
    std::optional<PaneRow> row = m_model ? m_model->selectedPaneRow() : std::nullopt;
    if (row == m_row)
        return;
    m_row = std::move(row);
    Q_EMIT rowChanged();
}

// A missing or empty remote name falls back to the local one.
QString PaneHeaderState::machineName() const
{
    if (m_model && m_model->remoteMachineName() && !m_model->remoteMachineName()->isEmpty())
        return *m_model->remoteMachineName();
    return m_localMachineName;
}

// Decided by the remote daemon id, not by the name.
QString PaneHeaderState::machineIcon() const
{
    return m_model && m_model->remoteDaemonId() ? QStringLiteral("server.rack") : QStringLiteral("terminal.fill");
}
