#include <NativeTerminals/FloatingPanel.h>
#include <NativeTerminals/FloatingTerminalPanelManager.h>

#include <ControlPlaneCore/ControlPlaneClient.h>

#include "support/AsyncWait.h"
#include "support/DaemonFixture.h"
#include "support/TestMain.h"

#include <QSignalSpy>

namespace {

QStringList livePanes()
{
    return QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("list-panes"), QStringLiteral("-a"),
                                                  QStringLiteral("-F"), QStringLiteral("#{pane_id}")}))
        .split(u'\n', Qt::SkipEmptyParts);
}

// A panel without a window that records what its manager asked of it.
class RecordedFloatingPanel final : public FloatingPanel {
public:
    QString title() const override { return m_title; }
    void setTitle(const QString &title) override { m_title = title; }
    QString subtitle() const override { return m_subtitle; }
    void setSubtitle(const QString &subtitle) override { m_subtitle = subtitle; }
    void placeCascaded(int openPanels) override { cascade = openPanels; }
    void present() override { ++presented; }
    void showPane(const QString &paneId) override { shownPanes.append(paneId); }
    void stopViewer() override { ++stops; }
    void close() override { Q_EMIT closing(); }
    bool isOpeningShell() const override { return opening; }
    void setOpeningShell(bool value) override { opening = value; }

    // Stays -1 until the manager places the panel, which tells a first panel at cascade 0 from one
    // that was not placed.
    int cascade = -1;
    int presented = 0;
    int stops = 0;
    bool opening = false;
    QStringList shownPanes;

private:
    QString m_title;
    QString m_subtitle;
};

struct RecordedFloatingPanels final : FloatingPanelFactory {
    // The manager owns the panels, and these pointers turn null when one is deleted. The list
    // keeps the order of creation, so made.at(3) is the fourth panel even after the second has
    // closed.
    QList<QPointer<RecordedFloatingPanel>> made;
    std::unique_ptr<FloatingPanel> createPanel(const QString &, const QString &) override
    {
        auto panel = std::make_unique<RecordedFloatingPanel>();
        made.append(panel.get());
        return panel;
    }
};

} // namespace

// Floating panels against the reference daemon: one panel per pane, the
// cascade, and the shell a panel opens for itself, killed with it.
class FloatingPanelManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DaemonFixture> m_daemon;
    // Declared after the daemon and reset before it, so the client goes first.
    std::unique_ptr<ControlPlaneClient> m_control;

private Q_SLOTS:
    void initTestCase()
    {
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
        m_control = std::make_unique<ControlPlaneClient>(DaemonFixture::socketPath(), std::nullopt, 10.0);
    }
    void cleanupTestCase()
    {
        m_control.reset();
        m_daemon.reset();
    }

    void onePanelPerPaneAndTheCascade()
    {
        RecordedFloatingPanels panels;
        FloatingTerminalPanelManager manager(*m_control, panels);
        manager.open(QStringLiteral("%1"), QStringLiteral("Fix login"), false);
        manager.open(QStringLiteral("%1"), QStringLiteral("Fix login, again"), true);
        QCOMPARE(manager.panelCount(), 1);
        RecordedFloatingPanel *first = panels.made.at(0);
        QCOMPARE(first->title(), QStringLiteral("Fix login, again"));
        QCOMPARE(first->subtitle(), QStringLiteral("tmux pane %1"));
        QCOMPARE(first->presented, 2);
        // The second open retitles and presents the panel but does not show the pane again, which
        // would add a second entry here.
        QCOMPARE(first->shownPanes, QStringList{"%1"});
        QVERIFY(!manager.isOwned(QStringLiteral("%1")));

        manager.open(QStringLiteral("%2"), QStringLiteral("b"), false);
        manager.open(QStringLiteral("%3"), QStringLiteral("c"), false);
        QCOMPARE(panels.made.at(1)->cascade, 1);
        QCOMPARE(panels.made.at(2)->cascade, 2);
        panels.made.at(1)->close();
        QCOMPARE(manager.panelCount(), 2);
        manager.open(QStringLiteral("%4"), QStringLiteral("d"), false);
        // The cascade counts the panels open now, not those ever made: after one of three closed,
        // two remain and the fourth panel gets 2 again.
        QCOMPARE(panels.made.at(3)->cascade, 2);
        QCOMPARE(FloatingTerminalPanelManager::cascadeStep * 2, 52);
    }

    void aShellOpenedHereIsOwnedAndKilledWithThePanel()
    {
        const QString taskPane = AsyncWait::wait(m_control->spawnShell());
        RecordedFloatingPanels panels;
        FloatingTerminalPanelManager manager(*m_control, panels);
        manager.open(taskPane, QStringLiteral("Task"), false);
        RecordedFloatingPanel *panel = panels.made.at(0);
        QVERIFY(AsyncWait::wait(manager.replaceWithFreshShell(panel)));
        const QString shell = panel->shownPanes.last();
        QVERIFY(shell != taskPane);
        QVERIFY(livePanes().contains(shell));
        // The panel is now found under the shell's id and no longer under the task's.
        QCOMPARE(manager.panel(shell), panel);
        QVERIFY(!manager.panel(taskPane));
        QVERIFY(manager.isOwned(shell));
        QCOMPARE(panel->subtitle(), QStringLiteral("tmux pane ") + shell);
        QCOMPARE(panel->title(), QStringLiteral("Task"));

        QSignalSpy killed(&manager, &FloatingTerminalPanelManager::ownedPaneKilled);
        panel->close();
        // The panel is gone at once, while the kill takes its time, so the signal and the pane
        // list are waited for.
        QCOMPARE(manager.panelCount(), 0);
        QVERIFY(killed.wait(15000));
        QCOMPARE(killed.first().first().toString(), shell);
        QTRY_VERIFY_WITH_TIMEOUT(!livePanes().contains(shell), 15000);
        // The task's own pane keeps running.
        QVERIFY(livePanes().contains(taskPane));
    }

    void aPanelClosedWhileItsShellSpawnsStaysClosed()
    {
        RecordedFloatingPanels panels;
        FloatingTerminalPanelManager manager(*m_control, panels);
        manager.open(QStringLiteral("%1"), QStringLiteral("Task"), false);
        RecordedFloatingPanel *panel = panels.made.at(0);
        QSignalSpy killed(&manager, &FloatingTerminalPanelManager::ownedPaneKilled);
        const QStringList before = livePanes();
        // A QCoro task starts running when it is called, so the spawn is already under way when
        // the panel closes; its result is awaited only afterwards.
        QCoro::Task<bool> spawning = manager.replaceWithFreshShell(panel);
        panel->close();
        QVERIFY(!AsyncWait::wait(std::move(spawning)));
        QCOMPARE(manager.panelCount(), 0);
        QVERIFY(killed.wait(15000));
        // The shell is spawned all the same and then killed. The closed panel does not give its
        // id, so it comes from the signal.
        const QString shell = killed.first().first().toString();
        QVERIFY(!before.contains(shell));
        QTRY_VERIFY_WITH_TIMEOUT(!livePanes().contains(shell), 15000);
    }
};

VORLIX_TEST_MAIN_GUI(FloatingPanelManagerTest)
#include "FloatingPanelManagerTest.moc"
