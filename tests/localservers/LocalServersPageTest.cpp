// The Local Servers page in the app's own main window, against the relay
// peer's computers: this computer first with its ports, another computer
// picked (which switches the app's active machine) with its tunnel opened in
// the browser, the add bar usable only for this computer, and the signed-out
// page whose sign-in button leads to the sign-in page. Rendered light and
// dark for review.

#include "support/AccountToken.h"
#include "support/AppFixture.h"
#include "support/MadeItems.h"
#include "support/AppTestMain.h"
#include "support/LonePorts.h"
#include "support/QmlRenderer.h"
#include "support/TestWait.h"

#include <LocalServers/LocalServersPage.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <UiKit/ThemeManager.h>
#include <relay/RelayMacsPeer.h>

#include <QFile>
#include <QSysInfo>
#include <QTcpServer>
#include <QTest>

using nlohmann::json;

class LocalServersPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<RelayMacsPeer> m_macs;

    static QString token()
    {
        return TestAccount::token();
    }
    static json port(int64_t number, const char *process, const char *origin, bool listening, const char *bind)
    {
        return {{"port", number}, {"process", process}, {"bindAddr", bind}, {"reachable", QByteArray(bind) == "0.0.0.0"},
                {"listening", listening}, {"origin", origin}};
    }

    static QQuickItem *visibleNamed(QQuickItem *root, const QString &name)
    {
        if (!root || !root->isVisible())
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = visibleNamed(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *shown(const QString &name) const
    {
        return m_app->window() ? visibleNamed(m_app->window()->contentItem(), name) : nullptr;
    }
    LocalServersPage *page() const
    {
        const QList<LocalServersPage *> pages = m_app->context().localServersPages.pages();
        return pages.isEmpty() ? nullptr : pages.constLast();
    }
    void render(const QString &name)
    {
        QQuickItem *layer = m_app->item(QStringLiteral("pageLayer"));
        QTRY_VERIFY(layer && layer->opacity() == 1.0);
        for (const char *scheme : {"light", "dark"}) {
            ThemeManager::shared()->setPreferenceName(QString::fromLatin1(scheme));
            TestWait::run(50);
            QmlRenderer::saveToTestOutput(QmlRenderer::grab(m_app->window()),
                                          QStringLiteral("local-servers-%1-%2.png").arg(name, QString::fromLatin1(scheme)));
        }
        ThemeManager::shared()->setPreferenceName(QStringLiteral("light"));
    }
    void start()
    {
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("local-servers"));
    }

private Q_SLOTS:
    void init()
    {
        AppFixture::Options options;
        options.startDaemon = false;
        options.relay = true;
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        // The temporary home lives for the whole class: each test starts without an allowlist.
        QFile::remove(PortAllowlistStore().filePath());
        m_macs = std::make_unique<RelayMacsPeer>(m_app->relay());
        m_macs->setBearerToken(token().toUtf8());
        RelayAuthTokenStore::save(token());
        m_macs->putMac({{"id", 4}, {"machineName", QSysInfo::machineHostName().toStdString()}, {"connected", true}});
        m_macs->putMac({{"id", 9}, {"machineName", "Office"}, {"connected", true}});
        m_macs->putMac({{"id", 12}, {"machineName", "Render box"}, {"connected", false}});
        m_macs->setPorts(4, {{"ports", {port(3000, "node", "pinned", true, "127.0.0.1"),
                                        port(5173, "vite", "discovered", true, "[::1]"),
                                        port(8000, "", "pinned", false, "127.0.0.1")}}});
        m_macs->setPorts(9, {{"lanIp", "192.168.1.5"},
                             {"ports", {port(4000, "rails", "pinned", true, "0.0.0.0"),
                                        port(6006, "storybook", "discovered", true, "0.0.0.0")}}});
    }
    void cleanup()
    {
        m_app.reset();
        m_macs.reset();
    }

    void thisComputerFirstThenAnotherPicked()
    {
        start();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("local-servers-row-4-3000")), 10000);
        QVERIFY(shown(QStringLiteral("local-servers-pick-4")));
        QVERIFY(shown(QStringLiteral("local-servers-pick-9")));
        QVERIFY(shown(QStringLiteral("local-servers-selected-4")));
        // This computer's rows: open and remove for a pinned one, share for a discovered one.
        QVERIFY(shown(QStringLiteral("local-servers-open-4-3000")));
        QVERIFY(shown(QStringLiteral("local-servers-remove-4-3000")));
        QVERIFY(shown(QStringLiteral("local-servers-pin-4-5173")));
        QVERIFY(!shown(QStringLiteral("local-servers-open-4-8000")));
        QVERIFY(shown(QStringLiteral("local-servers-add-button")));
        QVERIFY(shown(QStringLiteral("local-servers-add-port"))->isEnabled());
        render(QStringLiteral("this-computer"));

        // Picking Office switches the app's active machine.
        m_app->click(shown(QStringLiteral("local-servers-pick-9")));
        QTRY_VERIFY(shown(QStringLiteral("local-servers-row-9-4000")));
        QCOMPARE(m_app->context().activeMachine.target(), MachineTarget::remote(9, QStringLiteral("Office")));
        QVERIFY(!shown(QStringLiteral("local-servers-remove-9-4000")));
        QVERIFY(!shown(QStringLiteral("local-servers-add-port"))->isEnabled());
        QVERIFY(!shown(QStringLiteral("local-servers-add-button"))->isEnabled());
        render(QStringLiteral("another-computer"));

        // Its port opens through a tunnel, in the browser.
        m_app->click(shown(QStringLiteral("local-servers-open-9-4000")));
        QTRY_COMPARE(m_app->browser().opened().size(), 1);
        QCOMPARE(m_app->browser().opened().constFirst(), QUrl(QStringLiteral("https://tunnel.vorlix.test/t-9-4000/")));

        // The active machine chosen elsewhere moves the page with it.
        m_app->context().activeMachine.selectThisMac();
        QTRY_VERIFY(shown(QStringLiteral("local-servers-row-4-3000")));
    }

    // A computer with 5,000 ports: the page shows its first rows while only
    // the rows in sight are made, each without a tooltip popup of its own
    // until it is hovered, and the list scrolls to its last port.
    void fiveThousandPortsShowTheirFirstRowsAndScroll()
    {
        json many = json::array();
        for (int i = 0; i < 5000; ++i)
            many.push_back(port(10000 + i, "node", i < 2500 ? "pinned" : "discovered", true, "127.0.0.1"));
        m_macs->setPorts(4, {{"ports", many}});
        start();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("local-servers-row-4-10000")), 20000);
        // The items in the window named with the prefix, and the tooltips they carry.
        const auto made = [&](const QString &prefix) { return madeItems(m_app->window()->contentItem(), prefix); };
        const auto popups = [&] {
            return countItems(m_app->window()->contentItem(), [](QQuickItem *item) {
                int count = 0;
                for (const QObject *child : item->children())
                    count += child->inherits("QQuickToolTip") ? 1 : 0;
                return count;
            });
        };
        QVERIFY2(made(QStringLiteral("local-servers-row-")) < 200, qPrintable(QString::number(made(QStringLiteral("local-servers-row-")))));
        QVERIFY2(popups() < 10, qPrintable(QString::number(popups())));

        QMetaObject::invokeMethod(shown(QStringLiteral("local-servers-selected-4")), "positionViewAtEnd");
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("local-servers-row-4-14999")), 10000);
        QVERIFY2(made(QStringLiteral("local-servers-row-")) < 200, qPrintable(QString::number(made(QStringLiteral("local-servers-row-")))));
    }

    void theAddBarPutsAPortOnThisComputersAllowlist()
    {
        start();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("local-servers-row-4-3000")), 10000);
        QQuickItem *portField = shown(QStringLiteral("local-servers-add-port"));
        QQuickItem *add = shown(QStringLiteral("local-servers-add-button"));
        QVERIFY(!add->isEnabled());
        m_app->click(portField);
        m_app->type(QStringLiteral("70000"));
        QTRY_VERIFY(add->isEnabled());
        m_app->click(add);
        QTRY_VERIFY(shown(QStringLiteral("local-servers-mutation-error")));
        QCOMPARE(shown(QStringLiteral("local-servers-mutation-error"))->property("text").toString(),
                 QStringLiteral("Port 70000 must be an integer between 1 and 65535."));
        QTRY_COMPARE(portField->property("text").toString(), QString());
        render(QStringLiteral("add-refused"));

        m_app->click(portField);
        m_app->type(QStringLiteral("4321"));
        m_app->click(shown(QStringLiteral("local-servers-add-label")));
        m_app->type(QStringLiteral(" docs "));
        m_app->click(add);
        QTRY_COMPARE(PortAllowlistStore().entries(), (QList<PortAllowlistStore::Entry>{{4321, "docs"}}));
        QTRY_VERIFY(!shown(QStringLiteral("local-servers-mutation-error")));
        QTRY_COMPARE(portField->property("text").toString(), QString());
    }

    // Another computer's ports refused: the chosen computer's body says why
    // as every page does, with a retry that reads its ports again.
    void aRefusedComputerOffersARetry()
    {
        const json office{{"lanIp", "192.168.1.5"}, {"ports", {port(4000, "rails", "pinned", true, "0.0.0.0")}}};
        const auto refuse = std::make_shared<bool>(true);
        m_app->relay().on("GET", "/api/daemons/9/ports", [refuse, office](const RelayPeerRequest &) {
            return *refuse ? RelayPeerReply::json(500, {{"error", "ports unreadable"}}) : RelayPeerReply::json(200, office);
        });
        start();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("local-servers-pick-9")), 10000);
        m_app->click(shown(QStringLiteral("local-servers-pick-9")));
        QQuickItem *failed = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failed = shown(QStringLiteral("local-servers-machine-error-9"))), 10000);
        QCOMPARE(failed->property("message").toString(), page()->selectedState().text());
        QVERIFY(failed->property("message").toString().contains(QStringLiteral("ports unreadable")));
        QQuickItem *retry = visibleNamed(failed, QStringLiteral("emptyStatePrimary"));
        QVERIFY(retry);
        render(QStringLiteral("computer-refused"));

        *refuse = false;
        m_app->click(retry);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("local-servers-row-9-4000")), 10000);
        QVERIFY(!shown(QStringLiteral("local-servers-machine-error-9")));
    }

    // Signed out with nothing allowlisted: the page says where to sign in,
    // and its button goes there.
    void signedOutTheSignInButtonWorks()
    {
        RelayAuthTokenStore::clear();
        start();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("local-servers-sign-in")), 10000);
        render(QStringLiteral("signed-out"));
        QQuickItem *signIn = visibleNamed(shown(QStringLiteral("local-servers-sign-in")), QStringLiteral("emptyStatePrimary"));
        QVERIFY(signIn);
        m_app->click(signIn);
        QTRY_COMPARE(m_app->context().router.selectedSurface(), QStringLiteral("sign-in"));
    }

    // The relay lists no computer: this computer alone, its allowlisted
    // server (started here on 127.0.0.1) listening on this computer only.
    void aLoopbackServerOfTheAllowlistIsListening()
    {
        LoneListener server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QVERIFY(PortAllowlistStore().add(server.port(), QStringLiteral("dev server")).ok());
        m_macs->removeMac(4);
        m_macs->removeMac(9);
        m_macs->removeMac(12);
        start();
        const QString suffix = QStringLiteral("0-") + QString::number(server.port());
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("local-servers-row-") + suffix), 10000);
        QCOMPARE(shown(QStringLiteral("local-servers-scope-") + suffix)->property("text").toString(),
                 QStringLiteral("Listening on this computer only"));
        QVERIFY(shown(QStringLiteral("local-servers-open-") + suffix));
        render(QStringLiteral("allowlist"));
    }
};

VORLIX_TEST_MAIN_APP(LocalServersPageTest)
#include "LocalServersPageTest.moc"
