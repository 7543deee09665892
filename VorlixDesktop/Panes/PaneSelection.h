#pragma once

#include <QString>

#include <optional>

class UserDefaults;

// The pane one viewer has selected, and the pane remembered across launches,
// one for every viewer of the app (under "terminalViewerLastSelectedPaneId",
// written a moment after the last pick: a pick never waits on the disk).
// Selecting a pane never writes the remembered one by itself. Facts only: the
// viewer model decides when they change, its collaborators read them and
// remember the pane a delivery reached. Main thread.
class PaneSelection {
public:
    static constexpr char rememberedKey[] = "terminalViewerLastSelectedPaneId";

    explicit PaneSelection(UserDefaults &defaults) : m_defaults(defaults) {}

    // None when nothing is selected.
    const std::optional<QString> &paneId() const { return m_paneId; }
    QString paneIdText() const { return m_paneId.value_or(QString()); }
    // False when it was already selected.
    bool setPaneId(const std::optional<QString> &paneId);

    // None when nothing, or an empty id, is stored.
    std::optional<QString> remembered() const;
    void remember(const QString &paneId);

private:
    UserDefaults &m_defaults;
    std::optional<QString> m_paneId;
};
