// The selected pane and the pane remembered across launches: one remembered
// pane for every viewer of the app, kept on disk; selecting alone never
// writes it, remembering never selects.

#include "support/TempHome.h"
#include "support/TestMain.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Panes/PaneSelection.h>

#include <QTest>

class PaneSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void rememberedPaneIsOneForEveryViewer()
    {
        const QString file = TempHome::current()->path(QStringLiteral("shared-selection.ini"));
        UserDefaults defaults(file);
        PaneSelection live(defaults);
        PaneSelection panel(defaults);

        QVERIFY(live.setPaneId(QStringLiteral("%1")));
        QVERIFY(!live.setPaneId(QStringLiteral("%1")));
        QCOMPARE(panel.remembered(), std::nullopt);

        panel.remember(QStringLiteral("%2"));
        QCOMPARE(live.remembered(), std::optional(QStringLiteral("%2")));
        QCOMPARE(live.paneId(), std::optional(QStringLiteral("%1")));
        QCOMPARE(panel.paneId(), std::nullopt);

        // The next launch finds it.
        UserDefaults nextLaunch(file);
        QCOMPARE(PaneSelection(nextLaunch).remembered(), std::optional(QStringLiteral("%2")));
    }

    void storedValue_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("remembered");  // "" none
        QTest::newRow("absent") << QVariant() << QString();
        QTest::newRow("empty id") << QVariant(QString()) << QString();
        QTest::newRow("pane") << QVariant(QStringLiteral("%7")) << QStringLiteral("%7");
    }

    void storedValue()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, remembered);
        UserDefaults defaults(TempHome::current()->path(QStringLiteral("stored-selection.ini")));
        if (stored.isValid())
            defaults.setValue(QString::fromLatin1(PaneSelection::rememberedKey), stored);
        else
            defaults.remove(QString::fromLatin1(PaneSelection::rememberedKey));
        const std::optional<QString> expected = remembered.isEmpty() ? std::nullopt : std::optional(remembered);
        QCOMPARE(PaneSelection(defaults).remembered(), expected);
    }
};

VORLIX_TEST_MAIN_CORE(PaneSelectionTest)
#include "PaneSelectionTest.moc"
