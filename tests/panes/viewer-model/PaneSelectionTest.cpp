// The selected pane and the pane remembered across launches: one remembered
// pane for every viewer of the app, kept on disk; selecting alone never
// writes it, remembering never selects, and a burst of picks waits on the
// disk once, a moment later.

#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Panes/PaneSelection.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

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

    // Fast hands switching panes: no pick waits on the disk; the last one is
    // written once, a moment later, or when the app ends before that.
    void aBurstOfPicksIsWrittenOnceAMomentLater()
    {
        const QString file = TempHome::current()->path(QStringLiteral("burst-selection.ini"));
        auto defaults = std::make_unique<UserDefaults>(file);
        PaneSelection live(*defaults);
        PaneSelection panel(*defaults);
        QSignalSpy written(defaults->notifier(), &UserDefaultsNotifier::valueChanged);
        for (int i = 0; i < 50; ++i)
            live.remember(QStringLiteral("%") + QString::number(i));
        QCOMPARE(panel.remembered(), std::optional(QStringLiteral("%49")));
        QCOMPARE(written.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 5000);
        QCOMPARE(UserDefaults(file).value(QString::fromLatin1(PaneSelection::rememberedKey)).toString(),
                 QStringLiteral("%49"));

        live.remember(QStringLiteral("%7"));
        defaults.reset();  // the app ends
        QCOMPARE(PaneSelection(*std::make_unique<UserDefaults>(file)).remembered(), std::optional(QStringLiteral("%7")));
    }

    // On a full disk the pick is not kept: no reader is told of a value the
    // next launch would not find.
    void aPickTheDiskCannotHoldIsTakenBack()
    {
        const QString folder = TempHome::current()->path(QStringLiteral("full-selection"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/selection.ini");
        UserDefaults defaults(file);
        PaneSelection live(defaults);
        live.remember(QStringLiteral("%1"));
        QSignalSpy written(defaults.notifier(), &UserDefaultsNotifier::valueChanged);
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 5000);

        FullDisk full(folder);
        live.remember(QStringLiteral("%2"));
        QCOMPARE(live.remembered(), std::optional(QStringLiteral("%2")));
        QTRY_VERIFY_WITH_TIMEOUT(full.refusals() > 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(live.remembered(), std::optional(QStringLiteral("%1")), 5000);
        QCOMPARE(written.size(), 1);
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
