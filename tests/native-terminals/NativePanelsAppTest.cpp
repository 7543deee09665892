// The native panels in the app's own composition, on the reference daemon's
// tmux: New Terminal (the app's command) opens an emulator panel, made in
// the app's QML engine, on a fresh shell that closing the panel ends; the
// app's floating panel manager mirrors a pane in a panel of its own, which
// leaves the pane running when it closes.

#include "support/AppFixture.h"
#include "support/AppTestMain.h"

#include <NativeTerminals/EmulatorPanelWindow.h>
#include <NativeTerminals/FloatingPanelWindow.h>
#include <NativeTerminals/QuickEmulatorPanel.h>
#include <NativeTerminals/QuickFloatingPanel.h>

#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

// Every pane once (a window linked into two sessions lists its panes twice).
QStringList panes()
{
    QStringList ids = AppFixture::tmux({QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"),
                                        QStringLiteral("#{pane_id}")})
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ids.removeDuplicates();
    return ids;
}

} // namespace

class NativePanelsAppTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

private Q_SLOTS:
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
    }

    void cleanup() { m_app.reset(); }

    void newTerminalOpensAPanelOnAFreshShell()
    {
        AppContext &app = m_app->context();
        const QStringList before = panes();
        app.terminalCommands.newTerminal();
        QTRY_COMPARE_WITH_TIMEOUT(app.emulatorPanels.panelCount(), 1, kWaitMs);
        const QStringList after = panes();
        QCOMPARE(after.size(), before.size() + 1);
        QString shell;
        for (const QString &pane : after) {
            if (!before.contains(pane))
                shell = pane;
        }
        auto *panel = qobject_cast<QuickEmulatorPanel *>(app.emulatorPanels.panel(shell));
        QVERIFY(panel);
        QVERIFY(QTest::qWaitForWindowExposed(panel->window()));
        QCOMPARE(panel->title(), QStringLiteral("Terminal"));

        panel->window()->close();
        QCOMPARE(app.emulatorPanels.panelCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!panes().contains(shell), kWaitMs);
    }

    void theFloatingPanelsMirrorAPane()
    {
        AppContext &app = m_app->context();
        const QString pane = m_app->newShellSession(QStringLiteral("task"));
        QVERIFY2(!pane.isEmpty(), qPrintable(m_app->report()));
        app.floatingPanels.open(pane, QStringLiteral("Fix the login flow"), false);
        auto *panel = qobject_cast<QuickFloatingPanel *>(app.floatingPanels.panel(pane));
        QVERIFY(panel);
        QVERIFY(QTest::qWaitForWindowExposed(panel->window()));
        QCOMPARE(panel->window()->taskTitle(), QStringLiteral("Fix the login flow"));
        QTRY_VERIFY_WITH_TIMEOUT(panel->model()->canSend(), kWaitMs);
        // Its viewer is its own: the Live Terminal's selection stays as it was.
        QVERIFY(app.liveTerminalModel.selectedPaneIdText() != pane);

        panel->window()->close();
        QCOMPARE(app.floatingPanels.panelCount(), 0);
        QVERIFY(panes().contains(pane));
    }
};

VORLIX_TEST_MAIN_APP(NativePanelsAppTest)
#include "NativePanelsAppTest.moc"
