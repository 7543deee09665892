#pragma once

#include "PaneRosterModel.h"

#include <ControlPlaneCore/PaneEntry.h>
#include <TerminalViewerCore/PaneGroup.h>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

// The roster of one viewer: the last applied pane records, de-duplicated by
// trimmed pane id (the first wins, ids empty after trimming are dropped), and
// the display groups the roster rules build from them. Every apply publishes
// both, panes first. orderedPaneIds is the display order used to pick a pane
// by position. Main thread.
class PaneListStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a terminal viewer model")
    Q_PROPERTY(int paneCount READ paneCount NOTIFY panesChanged)
    Q_PROPERTY(PaneRosterModel *rows READ rows CONSTANT)
    Q_PROPERTY(QStringList orderedPaneIds READ orderedPaneIds NOTIFY groupsChanged)
public:
    explicit PaneListStore(QObject *parent = nullptr);

    const std::vector<PaneEntry> &panes() const { return m_panes; }
    const QList<PaneGroup> &groups() const { return m_groups; }
    int paneCount() const { return int(m_panes.size()); }
    PaneRosterModel *rows() { return &m_rows; }

    void apply(const std::vector<PaneEntry> &panes);
    // Whether the first pane with exactly this id is running; false without one.
    bool isRunning(const std::optional<QString> &paneId) const;
    Q_INVOKABLE bool isPaneRunning(const QString &paneId) const { return isRunning(paneId); }
    QStringList orderedPaneIds() const;

Q_SIGNALS:
    void panesChanged();
    void groupsChanged();

private:
    std::vector<PaneEntry> m_panes;
    QList<PaneGroup> m_groups;
    PaneRosterModel m_rows;
};
