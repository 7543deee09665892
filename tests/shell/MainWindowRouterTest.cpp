/*
 * Checks how the main window's router turns ids into pages and keeps the way back. An alias leads
 * to its table surface, an unknown id falls back to terminal-viewer, and pages such as sign-in are
 * pushed, which adds the page being left to the return path. Presenting a table surface empties
 * that path, and going back takes its last entry off. The path is updated before the new surface
 * is announced, so a listener reads the two in step. Other cases check the surface table with its
 * shortcuts, the page source behind an id, the enum of page names and the title of the page of
 * origin.
 */
#include "support/TestMain.h"

#include <Shell/MainWindowRouter.h>
#include <Shell/SurfaceRegistry.h>
#include <Shell/VorlixSurface.h>

#include <QMetaEnum>
#include <QSet>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class MainWindowRouterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void surfaceTable()
    {
        QStringList ids;
        for (const VorlixSurface &s : VorlixSurface::all())
            ids << s.id;
        // The order counts as well as the content: the nine ordinary surfaces come first and the
        // setup surface last, as the two sizes below confirm.
        QCOMPARE(ids, (QStringList{"terminal-viewer", "crew-control", "account-board", "inbox", "local-servers",
                                   "activity", "devices", "skills", "settings", "setup-status"}));
        QCOMPARE(VorlixSurface::surfaces().size(), 9);
        QCOMPARE(VorlixSurface::setup().size(), 1);
        QCOMPARE(VorlixSurface::setup().constFirst().title, QStringLiteral("Get this computer ready"));
        // The table knows only exact ids. The alias my-macs is resolved by the router instead, and
        // a different case does not match.
        QVERIFY(!VorlixSurface::find("my-macs"));
        QVERIFY(!VorlixSurface::find("Inbox"));
    }

    void shortcuts_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("linux");
        // Every surface has one, so the keyboard can always come back.
        QTest::newRow("live terminal") << "terminal-viewer" << QString::fromUtf8("\u23180") << "Ctrl+Shift+0";
        // The Linux text swaps Command for Ctrl+Shift and keeps the key, so Command+G becomes
        // Ctrl+Shift+G.
        QTest::newRow("setup") << "setup-status" << QString::fromUtf8("\u2318G") << "Ctrl+Shift+G";
        QTest::newRow("agent team") << "crew-control" << QString::fromUtf8("\u23181") << "Ctrl+Shift+1";
        QTest::newRow("devices") << "devices" << QString::fromUtf8("\u23186") << "Ctrl+Shift+6";
        // This hint already has Shift, which must not appear twice: Shift+Command+K becomes
        // Ctrl+Shift+K, in the same form as the others.
        QTest::newRow("skills") << "skills" << QString::fromUtf8("\u21E7\u2318K") << "Ctrl+Shift+K";
        QTest::newRow("settings") << "settings" << QString::fromUtf8("\u2318,") << "Ctrl+Shift+,";
    }
    void shortcuts()
    {
        QFETCH(QString, id);
        QFETCH(QString, hint);
        QFETCH(QString, linux);
        const auto surface = VorlixSurface::find(id);
        QVERIFY(surface);
        QCOMPARE(surface->shortcutHint().value_or(QString()), hint);
        // value_or above cannot tell a missing hint from an empty one, so this checks that an
        // optional with a value goes with a non-empty hint.
        QCOMPARE(surface->shortcutHint().has_value(), !hint.isEmpty());
        QCOMPARE(surface->linuxShortcutText(), linux);
        // Never a bare Ctrl combination: a terminal needs those.
        if (!linux.isEmpty())
            QVERIFY(surface->linuxShortcut()[0].keyboardModifiers().testFlag(Qt::ShiftModifier));
    }

    void present_data()
    {
        // Each step is run in order by present() below. Anything that is neither back nor set: is
        // taken as present:, so a mistyped step would still be presented, with its first eight
        // characters cut off.
        QTest::addColumn<QStringList>("steps");  // "present:<id>", "back", "set:<id>"
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("back");  // "-" for none
        // Sign-in is pushed over inbox, so the path is inbox for a moment; my-macs then resolves
        // to local-servers, a table surface, which empties it again.
        QTest::newRow("alias") << QStringList{"present:inbox", "present:sign-in", "present:my-macs"}
                               << "local-servers" << QStringList{} << "-";
        // Starts from inbox to show that an unknown id really moves to terminal-viewer and does
        // not leave the current page in place.
        QTest::newRow("unknown falls back") << QStringList{"present:inbox", "present:nowhere"} << "terminal-viewer"
                                            << QStringList{} << "-";
        QTest::newRow("empty falls back") << QStringList{"present:"} << "terminal-viewer" << QStringList{} << "-";
        QTest::newRow("case-sensitive") << QStringList{"present:devices", "present:Inbox"} << "terminal-viewer"
                                        << QStringList{} << "-";
        // Presenting the pushed page already on show must not push it again. The path stays at
        // inbox alone; with sign-in added to it, back would lead to the same page.
        QTest::newRow("sign-in twice") << QStringList{"present:inbox", "present:sign-in", "present:sign-in"}
                                       << "sign-in" << QStringList{"inbox"} << "inbox";
        // Each push adds the page being left, so the path reads from oldest to newest and back
        // leads to its last entry, sign-in.
        QTest::newRow("two pushed pages")
            << QStringList{"present:inbox", "present:sign-in", "present:pair-qr-admission"} << "pair-qr-admission"
            << QStringList{"inbox", "sign-in"} << "sign-in";
        QTest::newRow("back once") << QStringList{"present:inbox", "present:sign-in", "present:pair-qr-admission",
                                                  "back"}
                                   << "sign-in" << QStringList{"inbox"} << "inbox";
        QTest::newRow("back twice") << QStringList{"present:inbox", "present:sign-in", "present:pair-qr-admission",
                                                   "back", "back"}
                                    << "inbox" << QStringList{} << "-";
        // Devices clears the path, so the back step that follows has no destination and changes
        // nothing.
        QTest::newRow("table surface empties path")
            << QStringList{"present:inbox", "present:sign-in", "present:devices", "back"} << "devices"
            << QStringList{} << "-";
        // Writing the selection directly adds nothing to the path. A pushed page with an empty
        // path still needs a way out, so its back destination is terminal-viewer; a table surface
        // in the same state has none.
        QTest::newRow("direct write, empty path")
            << QStringList{"set:sign-in"} << "sign-in" << QStringList{} << "terminal-viewer";
        QTest::newRow("direct write, back") << QStringList{"set:sign-in", "back"} << "terminal-viewer"
                                            << QStringList{} << "-";
    }
    void present()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, selected);
        QFETCH(QStringList, path);
        QFETCH(QString, back);
        // A new router for each row, so no selection or path carries over from the row before.
        MainWindowRouter router(nullptr);
        for (const QString &step : steps) {
            if (step == QLatin1String("back"))
                router.goBack();
            else if (step.startsWith(QLatin1String("set:")))
                router.setSelectedSurface(step.mid(4));
            else
                router.present(step.mid(8));
        }
        QCOMPARE(router.selectedSurface(), selected);
        QCOMPARE(router.returnPath(), path);
        // The dash stands for no destination, which keeps that case apart from a destination that
        // is an empty string.
        QCOMPARE(router.backDestination().value_or(QStringLiteral("-")), back);
    }

    void presentingTheShownSurfacePublishesNothing()
    {
        MainWindowRouter router(nullptr);
        QSignalSpy selected(&router, &MainWindowRouter::selectedSurfaceChanged);
        QSignalSpy path(&router, &MainWindowRouter::returnPathChanged);
        // A new router already shows terminal-viewer, and the unknown id falls back to it as well.
        // Neither call changes anything, so neither signal may be sent.
        router.present("terminal-viewer");
        router.present("unknown");
        QCOMPARE(selected.count(), 0);
        QCOMPARE(path.count(), 0);
    }

    void returnPathIsSetBeforeTheSurface()
    {
        MainWindowRouter router(nullptr);
        router.present("inbox");
        QString seen;
        // The handler runs inside present, at the moment the signal is sent. If the path were set
        // later, it would still be empty here and the back destination would read terminal-viewer
        // instead of inbox.
        connect(&router, &MainWindowRouter::selectedSurfaceChanged, this,
                [&] { seen = router.backDestination().value_or(QString()); });
        router.present("sign-in");
        QCOMPARE(seen, QStringLiteral("inbox"));
    }

    // Each id or alias names its page; a mistyped id names none and says so.
    void pageSources_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("declared");
        QTest::newRow("surface") << "inbox" << "qrc:/Vorlix/Inbox/InboxView.qml" << true;
        QTest::newRow("alias") << "my-macs" << "qrc:/Vorlix/LocalServers/LocalServersView.qml" << true;
        QTest::newRow("pushed") << "sign-in" << "qrc:/Vorlix/Account/AccountSignInPage.qml" << true;
        // An empty source is correct for this id, so declared is what separates it from a mistyped
        // one, which also gives an empty source.
        QTest::newRow("held by the window") << "terminal-viewer" << "" << true;
        QTest::newRow("mistyped") << "inbxo" << "" << false;
        QTest::newRow("case") << "Inbox" << "" << false;
    }
    void pageSources()
    {
        QFETCH(QString, id);
        QFETCH(QString, page);
        QFETCH(bool, declared);
        MainWindowRouter router(nullptr);
        // The expected warning has to contain the id. Qt Test fails the row if an announced
        // message never arrives, so this also proves that the router warns.
        if (!declared)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(id)));
        QCOMPARE(router.pageSource(id), page);
        // Only the alias is changed, to local-servers. Other ids come back as given, the
        // undeclared ones included.
        QCOMPARE(router.pageId(id), declared && id == "my-macs" ? QStringLiteral("local-servers") : id);
    }

    // Each page's name opens its own page; no entry goes without a name.
    void pagesByName()
    {
        const QMetaEnum names = QMetaEnum::fromType<SurfaceRegistry::Page>();
        // A registry entry added without a name in the enum, or a name without an entry, makes
        // these counts differ.
        QCOMPARE(names.keyCount(), SurfaceRegistry::entries().size());
        QSet<QString> opened;
        MainWindowRouter router(nullptr);
        for (int i = 0; i < names.keyCount(); ++i) {
            router.show(SurfaceRegistry::Page(names.value(i)));
            opened.insert(router.selectedSurface());
        }
        // A set drops repeats, so two names leading to the same surface, or a name falling back to
        // terminal-viewer, would make it smaller than the registry.
        QCOMPARE(opened.size(), SurfaceRegistry::entries().size());
    }

    void routability_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("routable");
        // The ids that are true here include an alias and a pushed page, not just table surfaces.
        // The two false ones are ids that present() replaces with terminal-viewer.
        QTest::newRow("alias") << "my-macs" << true;
        QTest::newRow("pushed") << "pair-qr-admission" << true;
        QTest::newRow("table") << "setup-status" << true;
        QTest::newRow("case") << "Inbox" << false;
        QTest::newRow("empty") << "" << false;
    }
    void routability()
    {
        QFETCH(QString, id);
        QFETCH(bool, routable);
        QCOMPARE(MainWindowRouter::isRoutable(id), routable);
    }

    void originTitle()
    {
        MainWindowRouter router(nullptr);
        // With nothing on the return path there is no page of origin, and the title is empty.
        QCOMPARE(router.originTitle(), QString());
        router.present("settings");
        router.present("sign-in");
        QCOMPARE(router.originTitle(), QStringLiteral("Settings"));
        // An id with no known title is shown as it stands, so the text is not blank; a known id
        // such as inbox gives its title.
        router.setReturnPath({"somewhere-else"});
        QCOMPARE(router.originTitle(), QStringLiteral("somewhere-else"));
        router.setReturnPath({"inbox"});
        QCOMPARE(router.originTitle(), QStringLiteral("Inbox"));
    }
};

VORLIX_TEST_MAIN_CORE(MainWindowRouterTest)
#include "MainWindowRouterTest.moc"
