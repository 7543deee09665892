#pragma once

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>

class ControlPlaneClient;
class FloatingPanel;
class FloatingPanelFactory;

// The floating single-pane panels opened from task cards: at most one per
// pane; a second open of a pane retitles its panel and brings it forward. A
// panel that spawned its own shell ("Open a shell here") owns that pane and
// kills it when it closes; other panes keep running. Main thread.
class FloatingTerminalPanelManager : public QObject {
    Q_OBJECT
public:
    static constexpr int cascadeStep = 26;

    FloatingTerminalPanelManager(ControlPlaneClient &control, FloatingPanelFactory &panels, QObject *parent = nullptr);
    ~FloatingTerminalPanelManager() override;

    void open(const QString &paneId, const QString &taskTitle, bool owned);
    // Spawns a shell for the panel's ended pane and shows it there; the
    // panel then owns the new pane. False when nothing changed.
    QCoro::Task<bool> replaceWithFreshShell(FloatingPanel *panel);

    int panelCount() const { return int(m_entries.size()); }
    FloatingPanel *panel(const QString &paneId) const;
    bool isOwned(const QString &paneId) const;

Q_SIGNALS:
    // A pane this manager killed after its panel closed (or gave up on).
    void ownedPaneKilled(const QString &paneId);

private:
    struct Entry {
        std::unique_ptr<FloatingPanel> panel;
        bool owned = false;
    };
    void panelClosing(FloatingPanel *panel);
    QString paneOf(const FloatingPanel *panel) const;
    QCoro::Task<> killPane(QString paneId);
    // The button's action: one spawn per panel at a time.
    QCoro::Task<> openShellHere(QPointer<FloatingPanel> panel);

    ControlPlaneClient &m_control;
    FloatingPanelFactory &m_panels;
    std::map<QString, Entry> m_entries;
};
