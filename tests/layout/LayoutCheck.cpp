// The layout check: every surface of the main window and the pages they
// open, the dialogs, sheets and alerts each declares, and the status panel
// over the window and in the tray's popup, drawn in the app's own
// composition over the relay peer's long and hostile data (80-character
// names, 40 of each thing, another computer's agent teams, right-to-left
// marks, emoji, tags, very long words), at the window's
// smallest size and at 1440×900, light and dark, in the language
// VORLIX_LAYOUT_LANGUAGE names ("pseudo": English made 40 % longer). The
// pictures checked go to $VORLIX_LAYOUT_OUTPUT/<language>/.
//
// Findings still open are listed in `known` with their reason; every other
// finding fails the check.

#include "LayoutRules.h"
#include "PseudoLanguage.h"
#include "QuickClock.h"

#include "support/AccountToken.h"
#include "support/AgentStubPane.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/QmlRenderer.h"
#include "support/TestWait.h"

#include <Foundation/LanguageManager.h>
#include <Panes/PaneListStore.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <Settings/SettingsTab.h>
#include <Shell/VorlixSurface.h>
#include <UiKit/ThemeManager.h>
#include <relay/RelayCrewPeer.h>
#include <relay/RelayDevicePeer.h>
#include <relay/RelayInboxPeer.h>
#include <relay/RelayMacsPeer.h>
#include <relay/RelayTaskPeer.h>

#include <QDir>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSysInfo>
#include <QThreadPool>
#include <QTest>

using nlohmann::json;
using LayoutRules::Finding;
using LayoutRules::Rule;

namespace {

// Findings still open, by surface ("" for any), the QML file
// declaring the item, and the rule; "languages" limits a row to those.
struct KnownFinding {
    const char *surface;
    const char *file;
    Rule rule;
    const char *reason;
    const char *languages = "";
};

// None is open now; a row reads {surface, file, rule, reason, languages}.
const QList<KnownFinding> known;

bool isKnown(const QString &surface, const Finding &finding, const QString &language)
{
    return std::any_of(std::begin(known), std::end(known), [&](const KnownFinding &row) {
        const QStringList languages = QString::fromLatin1(row.languages).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return row.rule == finding.rule && (!*row.surface || surface == QLatin1String(row.surface))
            && (!*row.file || finding.file == QLatin1String(row.file))
            && (languages.isEmpty() || languages.contains(language));
    });
}

// Long and hostile names: 80 characters, right-to-left text between marks,
// emoji, markup that must show as typed, and a word too long for any line.
QString hostile(int i)
{
    static const QStringList names{
        QStringLiteral("Quarterly infrastructure migration for the western data centre cluster forty-two"),
        QStringLiteral("\u200F\u0641\u0631\u064A\u0642 \u0627\u0644\u0625\u0635\u062F\u0627\u0631\u200F release crew"),
        QStringLiteral("\U0001F680 Launch crew \U0001F389 night shift \u2728"),
        QStringLiteral("<b>bold</b> &amp; <i>tags</i> <script>alert(1)</script>"),
        QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis_supercalifragilisticexpialidocious_x"),
    };
    return names.at(i % names.size()) + (i >= names.size() ? QStringLiteral(" %1").arg(i) : QString());
}

// The item each page over the relay's data shows once it has its data: the
// first row of its list (lists make only the rows in sight).
const QHash<QString, QString> readyItems{
    {QStringLiteral("inbox"), QStringLiteral("inbox-thread-agent-0")},
    {QStringLiteral("local-servers"), QStringLiteral("local-servers-row-4-3001")},
    {QStringLiteral("devices"), QStringLiteral("approved-device-D0")},
    {QStringLiteral("account-board"), QStringLiteral("taskCard-t1")},
    {QStringLiteral("crew-control"), QStringLiteral("crew-card-crew-0")},
};

// Sheets shown for one thing, by the item a user opens them from.
const QHash<QString, QString> sheetOpeners{
    {QStringLiteral("taskDetailModal"), QStringLiteral("taskCard-t1")},
};

// The computer whose agent teams the Agent Team page shows (through the relay).
constexpr int kTeamsComputer = 101;

// A sheet laid over a page as an item of its own (the kit's modal).
bool isSheet(const QQuickItem *item)
{
    return QByteArray(item->metaObject()->className()).startsWith("VorlixModal_QMLTYPE");
}

std::string hostileStd(int i)
{
    return hostile(i).toStdString();
}

QString language()
{
    const QString chosen = qEnvironmentVariable("VORLIX_LAYOUT_LANGUAGE");
    return chosen.isEmpty() ? QStringLiteral("en") : chosen;
}

} // namespace

class LayoutCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<RelayMacsPeer> m_macs;
    std::unique_ptr<RelayInboxPeer> m_inbox;
    std::unique_ptr<RelayTaskPeer> m_tasks;
    std::unique_ptr<RelayDevicePeer> m_devices;
    std::unique_ptr<RelayCrewPeer> m_crews;
    QSet<QString> m_glyphsChecked;
    // The app's English texts this run's language words otherwise.
    QHash<QString, QString> m_englishOnly;
    QString m_output;
    // Motion runs ten times as fast as the app's own.
    QuickClock m_clock{10};
    // Writes the pictures off the GUI thread, one at a time.
    QThreadPool m_writer;

    static constexpr char kDaemonToken[] = "layout-daemon-token";

    void seed()
    {
        const QString token = TestAccount::token();
        RelayAuthTokenStore::save(token);
        const QByteArray bearer = token.toUtf8();
        m_app->relay().on("GET", "/api/auth/me",
                          RelayPeerReply::json(200, {{"id", 7}, {"username", hostileStd(0)}, {"email", "ann@example.org"}}));

        m_macs = std::make_unique<RelayMacsPeer>(m_app->relay());
        m_macs->setBearerToken(bearer);
        m_macs->putMac({{"id", 4}, {"machineName", QSysInfo::machineHostName().toStdString()}, {"connected", true}});
        json ports = json::array();
        for (int i = 0; i < 40; ++i) {
            m_macs->putMac({{"id", 100 + i}, {"machineName", hostileStd(i)}, {"connected", i % 3 != 0}});
            ports.push_back({{"port", 3000 + i}, {"process", hostileStd(i)}, {"bindAddr", i % 2 ? "127.0.0.1" : "[::1]"},
                             {"reachable", false}, {"listening", i % 4 != 0}, {"origin", i % 2 ? "pinned" : "discovered"}});
        }
        m_macs->setPorts(4, {{"ports", ports}});

        m_inbox = std::make_unique<RelayInboxPeer>(m_app->relay());
        m_inbox->setBearerToken(bearer);
        const double now = double(QDateTime::currentMSecsSinceEpoch());
        for (int i = 0; i < 40; ++i) {
            const std::string slug = "agent-" + std::to_string(i);
            m_inbox->putThread({{"agentSlug", slug}, {"agentDisplay", hostileStd(i)}, {"lastPreview", hostileStd(i + 1)},
                                {"lastAtMs", now - i * 600000.0}, {"unreadCount", i % 3 ? 0 : 120}, {"decisionCount", i % 4 ? 0 : 2}});
        }
        json messages = json::array();
        for (int i = 0; i < 40; ++i)
            messages.push_back({{"id", i + 1}, {"body", hostileStd(i)}, {"kind", "message"}, {"direction", i % 2 ? "in" : "out"},
                                {"createdAtMs", now - (40 - i) * 60000.0}});
        m_inbox->setMessages(QStringLiteral("agent-0"), messages);

        m_tasks = std::make_unique<RelayTaskPeer>(m_app->relay());
        m_tasks->setBearerToken(bearer);
        static const char *const statuses[] = {"new", "in_progress", "worker_done", "needs_fix", "done"};
        json tasks = json::array();
        for (int i = 0; i < 40; ++i)
            tasks.push_back({{"id", "t" + std::to_string(i)}, {"title", hostileStd(i)}, {"status", statuses[i % 5]},
                             {"agentTeam", hostileStd(i + 2)}, {"priority", i % 2 ? "high" : "normal"},
                             {"createdAt", "2025-03-05T15:07:09Z"}, {"updatedAt", "2025-03-05T15:07:09.123Z"}});
        m_tasks->setTasks(tasks);

        m_devices = std::make_unique<RelayDevicePeer>(m_app->relay());
        m_devices->setDaemonToken(kDaemonToken);
        m_devices->setAccountToken(bearer);
        json approved = json::array();
        for (int i = 0; i < 40; ++i) {
            approved.push_back(RelayDevicePeer::approvedDevice(QStringLiteral("D%1").arg(i), hostile(i),
                                                               {{"platform", i % 2 ? "ios" : "android"}}));
            if (i < 6)
                m_devices->addPending(RelayDevicePeer::pendingRequest(QStringLiteral("P%1").arg(i), hostile(i),
                                                                      qint64(now) - i * 60000,
                                                                      {{"fingerprint", "<b>4F2A</b>"}, {"ipLocation", hostileStd(i)}}));
        }
        m_devices->setDevices(approved);
        // After the device peer's routes: the most recent route wins over its "/api/devices/*".
        m_app->relay().on("POST", "/api/devices/enroll",
                          RelayPeerReply::json(200, {{"status", "approved"}, {"token", bearer.toStdString()}, {"requestId", "r"}}));

        // Another computer's agent teams: a manager and two workers each.
        m_crews = std::make_unique<RelayCrewPeer>(m_app->relay());
        json board = json::array();
        for (int i = 0; i < 12; ++i) {
            const std::string crew = "crew-" + std::to_string(i);
            const std::string window = "@" + std::to_string(i + 1);
            board.push_back({{"paneId", "%" + std::to_string(i * 3 + 1)}, {"project", hostileStd(i)}, {"crewId", crew},
                             {"role", "manager"}, {"windowId", window}, {"model", "opus"}});
            for (int w = 2; w <= 3; ++w)
                board.push_back({{"paneId", "%" + std::to_string(i * 3 + w)}, {"project", hostileStd(i)}, {"crewId", crew},
                                 {"windowId", window}, {"status", w == 2 ? "working" : "idle"}, {"contextPct", 0.9}});
        }
        m_crews->setBoard(kTeamsComputer, board);
    }

    QString picture(const QString &name) const
    {
        return m_output + QLatin1Char('/') + name + QStringLiteral(".png");
    }

    // Grabs the window once what it draws holds still (a spinner never does: then the last look).
    static QImage settled(QQuickWindow *window)
    {
        animationsEnded(window);
        QImage last = QmlRenderer::grab(window);
        for (int look = 0; look < 3; ++look) {
            // Animations step between looks: a frame, on the check's clock 160 ms of motion.
            TestWait::run(16);
            const QImage now = window->grabWindow();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    static QString report(const QString &where, const QList<Finding> &findings)
    {
        QString text;
        for (const Finding &f : findings)
            text += QStringLiteral("\n  %1: %2 — %3 [%4] %5").arg(where, LayoutRules::ruleName(f.rule), f.file, f.object, f.detail);
        return text;
    }

    // Checks what `root` shows now in `window` under the name `where`,
    // adding what is found to `found` (by rule, file and object, once).
    void check(QQuickWindow *window, QQuickItem *root, const QString &name, bool dark, QHash<QString, Finding> &found)
    {
        const QImage image = settled(window);
        // Written beside the checks, quickly compressed: they are for a reviewer's eyes.
        m_writer.start([image, path = picture(name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))] {
            image.save(path, "PNG", 80);
        });
        const QList<QQuickItem *> shown = LayoutRules::shownItems(root);
        QList<Finding> findings = LayoutRules::checkContrast(shown, image);
        if (!dark) {
            findings += LayoutRules::checkGeometry(shown);
            findings += LayoutRules::checkGlyphs(shown, m_glyphsChecked);
            findings += LayoutRules::checkLanguage(shown, m_englishOnly);
        }
        for (const Finding &f : findings)
            found.insert(QString::number(int(f.rule)) + f.file + f.object, f);
    }

    // Waits until nothing that ends (a fade, a colour change, a popup's entry)
    // still moves in the window; spinners and pulses run on.
    static void animationsEnded(QQuickWindow *window)
    {
        (void)QmlRenderer::waitUntilStill(window, 5000);
    }

    void setDark(bool dark)
    {
        ThemeManager::shared()->setPreferenceName(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        animationsEnded(m_app->window());
    }

    // Fails with every finding not in the table of known ones.
    void verdict(const QString &surface, const QHash<QString, Finding> &found)
    {
        QList<Finding> open;
        QList<Finding> listed;
        for (const Finding &f : found)
            (isKnown(surface, f, language()) ? listed : open).append(f);
        if (!listed.isEmpty())
            qInfo("%d known findings on %s:%s", int(listed.size()), qPrintable(surface), qPrintable(report(surface, listed)));
        if (!open.isEmpty())
            qWarning("%d findings on %s:%s", int(open.size()), qPrintable(surface), qPrintable(report(surface, open)));
        QVERIFY2(open.isEmpty(), "findings above");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The pseudo table is written before the text lookup first looks for the bundle beside the
        // program (it looks once); then the run's language is chosen, not the home's or the system's.
        if (language() == QLatin1String("pseudo")) {
            QString why;
            QVERIFY2(PseudoLanguage::installOverEnglish(&why), qPrintable(why));
        }
        LanguageManager::shared().setLanguage(language() == QLatin1String("pseudo") ? QStringLiteral("en") : language());
        if (language() == QLatin1String("pseudo"))
            QVERIFY(LanguageManager::text(QStringLiteral("activity.title")) != QStringLiteral("Activity"));
        if (language() != QLatin1String("pseudo"))
            m_englishOnly = LayoutRules::englishOnlyTexts(language());
        m_output = qEnvironmentVariable("VORLIX_LAYOUT_OUTPUT", QDir::tempPath() + QStringLiteral("/vorlix-layout"))
                   + QLatin1Char('/') + language();
        QDir(m_output).removeRecursively();
        QVERIFY(QDir().mkpath(m_output));

        // This computer is paired (its daemon's token) and signed in.
        QDir().mkpath(TempHome::current()->vorlixHome() + QStringLiteral("/daemon"));
        QFile env(TempHome::current()->vorlixHome() + QStringLiteral("/daemon/.env"));
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write(QByteArray("RELAY_URL=ws://127.0.0.1/daemon\nDAEMON_TOKEN=") + kDaemonToken + "\n");
        env.close();

        m_clock.install();
        m_writer.setMaxThreadCount(1);
        AppFixture::Options options;
        options.startDaemon = false;
        options.relay = true;
        // The window as the app opens it on the test's 800 × 600 screen.
        options.windowSize = QSize();
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        seed();
        QVERIFY(m_app->showMainWindow());
    }

    void cleanupTestCase()
    {
        m_writer.waitForDone();
        m_app.reset();
    }

    // On an 800 × 600 screen the window opens inside it, and its smallest
    // size fits it (its rail, the way to the status panel, on screen).
    void theWindowOpensInsideTheScreen()
    {
        QQuickWindow *window = m_app->window();
        const QRect area = window->screen()->availableGeometry();
        QCOMPARE(area.size(), QSize(800, 600));
        const QRect frame = window->frameGeometry();
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                       .arg(frame.width()).arg(frame.height())));
        QVERIFY(window->minimumSize().width() <= area.width() && window->minimumSize().height() <= area.height());
    }

    void surfaces_data()
    {
        QTest::addColumn<QString>("surface");
        for (const VorlixSurface &surface : VorlixSurface::all())
            QTest::newRow(qPrintable(surface.id)) << surface.id;
        // The pages other pages open.
        QTest::newRow("pair-qr-admission") << QStringLiteral("pair-qr-admission");
    }

    void surfaces()
    {
        QFETCH(QString, surface);
        QQuickWindow *window = m_app->window();
        QHash<QString, Finding> found;
        // The Agent Team page draws another computer's teams from the relay.
        const bool teams = surface == QLatin1String("crew-control");
        if (teams)
            m_app->context().activeMachine.selectRemote(kTeamsComputer, hostile(kTeamsComputer - 100));
        const auto thisComputer = qScopeGuard([&] {
            if (teams)
                m_app->context().activeMachine.selectThisMac();
        });
        const QStringList views = surface == QLatin1String("settings") ? SettingsTab::allCases() : QStringList{QString()};
        const auto firstTab = qScopeGuard([&] {
            if (views.size() > 1)
                m_app->context().router.setSettingsTab(views.first());
        });
        for (const QSize size : {window->minimumSize(), QSize(1440, 900)}) {
            window->resize(size);
            m_app->showSurface(surface);
            QQuickItem *layer = m_app->item(surface == QLatin1String("terminal-viewer") ? QStringLiteral("liveTerminalLayer")
                                                                                        : QStringLiteral("pageLayer"));
            QTRY_VERIFY(layer && layer->opacity() == 1.0);
            // Pages over the relay's data are checked once it has come.
            const QString ready = readyItems.value(surface);
            if (!ready.isEmpty() && !TestWait::until([&] { return m_app->item(ready) != nullptr; }, 15000)) {
                // What the page shows instead, and what the peers saw.
                QmlRenderer::grab(window).save(picture(surface + QStringLiteral("-not-ready")), "PNG");
                QFAIL(qPrintable(ready + QLatin1Char('\n') + m_app->report()));
            }
            QQuickItem *page = m_app->item(QStringLiteral("contentArea"));
            // A sheet the page opens by itself is closed: the page is checked
            // bare and the sheet on its own with the others.
            for (QQuickItem *sheet : page->findChildren<QQuickItem *>()) {
                if (isSheet(sheet) && sheet->property("shown").toBool()) {
                    QMetaObject::invokeMethod(sheet, "dismissed");
                    QTRY_VERIFY(!sheet->isVisible());
                }
            }
            // Settings is drawn tab by tab; every other page as it opens.
            for (const QString &tab : views) {
                if (!tab.isEmpty()) {
                    m_app->context().router.setSettingsTab(tab);
                    QTRY_VERIFY(m_app->item(QStringLiteral("settingsSection-") + SettingsTab::sections(tab).constFirst()));
                }
                const QString view = tab.isEmpty() || tab == views.first() ? surface : surface + QLatin1Char('-') + tab;
                const QString name = QStringLiteral("%1-%2x%3").arg(view).arg(size.width()).arg(size.height());
                // Colours do not change with the language: the dark look at the
                // smallest size is drawn in English alone.
                for (const bool dark : {false, true}) {
                    if (dark && size == window->minimumSize() && language() != QLatin1String("en"))
                        continue;
                    setDark(dark);
                    check(window, window->contentItem(), name, dark, found);
                }
                setDark(false);
                // Within the time the check may take: keys and dialogs where room is
                // scarcest (the smallest window), focus shown at the large one in one language.
                const bool smallest = size == window->minimumSize();
                QList<Finding> keys;
                if (smallest)
                    keys = LayoutRules::checkTabOrder(window, page, LayoutRules::allTabStops(page));
                else if (language() == QLatin1String("en"))
                    keys = LayoutRules::checkFocusShown(window, LayoutRules::tabStops(LayoutRules::shownItems(page)),
                                                        [window] { return QmlRenderer::grab(window); });
                for (const Finding &f : keys)
                    found.insert(QString::number(int(f.rule)) + f.file + f.object, f);
                if (smallest)
                    checkDialogs(page, name, found);
            }
        }
        verdict(surface, found);
    }

    // The pictures wait for whatever still moves: each kind of motion the
    // views use, started and far from its end, is seen; a loop is not waited for.
    void theWaitSeesWhatStillMoves_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::addColumn<bool>("waitedFor");
        const QByteArray head = "import QtQuick\nRectangle { id: r; property bool go: false; width: 10; height: 10\n";
        QTest::newRow("behaviour") << head + "opacity: go ? 0 : 1; Behavior on opacity { NumberAnimation { duration: 600000 } } }" << true;
        QTest::newRow("colour behaviour") << head + "color: go ? 'black' : 'white'; Behavior on color { ColorAnimation { duration: 600000 } } }" << true;
        QTest::newRow("transition")
            << head + "states: State { name: 'on'; when: r.go; PropertyChanges { target: r; x: 100 } }\n"
                      "transitions: Transition { NumberAnimation { property: 'x'; duration: 600000 } } }"
            << true;
        QTest::newRow("animation") << head + "NumberAnimation on x { to: 100; duration: 600000; running: r.go } }" << true;
        QTest::newRow("loop") << head + "NumberAnimation on x { to: 100; duration: 600000; loops: Animation.Infinite; running: r.go } }"
                              << false;
    }

    void theWaitSeesWhatStillMoves()
    {
        QFETCH(QByteArray, scene);
        QFETCH(bool, waitedFor);
        QQuickItem *root = m_app->window()->contentItem();
        QQmlComponent component(&m_app->engine());
        component.setData(scene, QUrl(QStringLiteral("memory:/Motion.qml")));
        // Its imports may be read on the loader's thread.
        QTRY_VERIFY(component.status() != QQmlComponent::Loading);
        std::unique_ptr<QObject> made(component.beginCreate(m_app->engine().rootContext()));
        auto *item = qobject_cast<QQuickItem *>(made.get());
        QVERIFY2(item, qPrintable(component.errorString()));
        item->setParent(root);
        item->setParentItem(root);
        component.completeCreate();
        const auto removed = qScopeGuard([&] { made.reset(); });
        QVERIFY(!QmlRenderer::settling(item));
        item->setProperty("go", true);
        QCOMPARE(QmlRenderer::settling(item), waitedFor);
    }

    // The status panel as the window offers it, and the window's other dialogs.
    void statusPanel()
    {
        QHash<QString, Finding> found;
        checkDialogs(m_app->item(QStringLiteral("mainWindowView")), QStringLiteral("window"), found,
                     Qt::FindDirectChildrenOnly);

        // The tray's popup, made as the tray makes it, is drawn; its keys are
        // those of the panel over the window (checked above): the popup hides
        // whenever it loses the focus the keys need.
        QQmlComponent component(&m_app->engine(), QUrl(QStringLiteral("qrc:/Vorlix/Shell/StatusPanelPopup.qml")));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue(&m_app->context().statusPanel)}}));
        auto *popup = qobject_cast<QQuickWindow *>(made.get());
        QVERIFY2(popup, qPrintable(component.errorString()));
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        for (const bool dark : {false, true}) {
            setDark(dark);
            check(popup, popup->contentItem(), QStringLiteral("tray-popup"), dark, found);
        }
        setDark(false);
        popup->hide();
        verdict(QStringLiteral("status-panel"), found);
    }

    // The Live Terminal over real panes, at both sizes, light and dark: an
    // agent waiting on the user, selected (its row's badge, the header and
    // the card), another waiting in a closed group (the group's count), and
    // a plain command's pane that ended under its card, with what it printed.
    void liveTerminalPanes()
    {
        QVERIFY2(m_app->startDaemon(), qPrintable(m_app->report()));
        // Signed in, the panes wait for the daemon to confirm the same account
        // through the relay, which this daemon cannot reach: signed out, they show.
        m_app->context().accountSignOut.signOut();
        TerminalViewerModel &model = m_app->context().liveTerminalModel;
        const QString asking = AgentStubPane::start(QStringLiteral("review"), {QStringLiteral("--id"), QStringLiteral("z1")});
        const QString waiting = AgentStubPane::start(QStringLiteral("deploy"), {QStringLiteral("--id"), QStringLiteral("z2")});
        const QString ending = AppFixture::tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                                                 QStringLiteral("sleeper"), QStringLiteral("-P"), QStringLiteral("-F"),
                                                 QStringLiteral("#{pane_id}"),
                                                 QStringLiteral("seq 1 40; sleep 600")});
        QVERIFY(asking.startsWith(QLatin1Char('%')) && waiting.startsWith(QLatin1Char('%')) && ending.startsWith(QLatin1Char('%')));
        m_app->showSurface(QStringLiteral("terminal-viewer"));
        QTRY_VERIFY(model.isStarted());
        // As the column's Retry does: the feed gave up waiting while no daemon ran.
        model.restartRosterFeed();
        if (!TestWait::until([&] { return model.paneList()->paneCount() == 3; }, 30000))
            QFAIL(qPrintable(QStringLiteral("%1 panes listed\n").arg(model.paneList()->paneCount()) + m_app->report()));
        QTRY_VERIFY_WITH_TIMEOUT(model.awaitingPaneIdList().size() == 2, 30000);
        QQuickWindow *window = m_app->window();
        QHash<QString, Finding> found;
        const auto checkBoth = [&](const QString &name) {
            for (const QSize size : {window->minimumSize(), QSize(1440, 900)}) {
                window->resize(size);
                for (const bool dark : {false, true}) {
                    setDark(dark);
                    check(window, window->contentItem(), QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height()),
                          dark, found);
                }
                setDark(false);
            }
        };
        QVERIFY(m_app->clickPaneRow(asking));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->item(QStringLiteral("awaitingCard")), 30000);
        // The card slides in by a translation, which the wait for motion does not see.
        QTRY_COMPARE(m_app->item(QStringLiteral("awaitingCard"))->opacity(), 1.0);
        const QList<QQuickTransform *> slide = m_app->item(QStringLiteral("awaitingCard"))->findChildren<QQuickTransform *>();
        QVERIFY(!slide.isEmpty());
        QTRY_VERIFY(std::ranges::all_of(slide, [](const QQuickTransform *step) { return step->property("y").toReal() == 0.0; }));
        checkBoth(QStringLiteral("live-terminal-awaiting"));

        QVERIFY(m_app->clickPaneRow(ending));
        TestWait::run(1500);  // its output drawn
        AppFixture::tmux({QStringLiteral("kill-pane"), QStringLiteral("-t"), ending});
        QTRY_VERIFY_WITH_TIMEOUT(m_app->item(QStringLiteral("paneEndedOverlay"))
                                     && m_app->item(QStringLiteral("paneEndedOverlay"))->isVisible(), 30000);
        checkBoth(QStringLiteral("live-terminal-ended"));
        verdict(QStringLiteral("live-terminal-panes"), found);
    }

private:
    // Opens each dialog the page declares, checks it, and closes it.
    void checkDialogs(QQuickItem *page, const QString &name, QHash<QString, Finding> &found,
                      Qt::FindChildOptions options = Qt::FindChildrenRecursively)
    {
        QQuickWindow *window = m_app->window();
        int n = 0;
        for (QObject *popup : page->findChildren<QObject *>(QString(), options)) {
            if (!popup->inherits("QQuickPopup") || popup->inherits("QQuickToolTip"))
                continue;
            QMetaObject::invokeMethod(popup, "open");
            if (!TestWait::until([popup] { return popup->property("opened").toBool(); }, 3000))
                continue;
            auto *content = popup->property("contentItem").value<QQuickItem *>();
            QQuickItem *root = content && content->parentItem() ? content->parentItem() : content;
            const QString dialog = name + QStringLiteral("-dialog%1").arg(++n);
            for (const bool dark : {false, true}) {
                setDark(dark);
                check(window, root, dialog, dark, found);
            }
            setDark(false);
            const QList<QQuickItem *> keys = LayoutRules::allTabStops(root);
            for (const Finding &f : LayoutRules::checkTabOrder(window, root, keys))
                found.insert(QString::number(int(f.rule)) + f.file + f.object, f);
            QMetaObject::invokeMethod(popup, "close");
            (void)TestWait::until([popup] { return !popup->property("visible").toBool(); }, 3000);
        }
        // Sheets laid over the page as items of their own: one shown for a
        // thing opens from it as a user opens it, the others by `presented`.
        for (QQuickItem *sheet : page->findChildren<QQuickItem *>(QString(), options)) {
            if (!isSheet(sheet))
                continue;
            const bool was = sheet->property("presented").toBool();
            const QString opener = sheetOpeners.value(sheet->objectName());
            if (opener.isEmpty())
                sheet->setProperty("presented", true);
            else if (QQuickItem *from = m_app->item(opener))
                m_app->click(from);
            const auto closed = qScopeGuard([&] {
                QMetaObject::invokeMethod(sheet, "dismissed");
                sheet->setProperty("presented", was);
            });
            if (!TestWait::until([sheet] { return sheet->isVisible() && sheet->property("shown").toBool(); }, 3000))
                continue;
            const QString dialog = name + QStringLiteral("-sheet%1").arg(++n);
            for (const bool dark : {false, true}) {
                setDark(dark);
                check(window, sheet, dialog, dark, found);
            }
            setDark(false);
            for (const Finding &f : LayoutRules::checkTabOrder(window, sheet, LayoutRules::allTabStops(sheet)))
                found.insert(QString::number(int(f.rule)) + f.file + f.object, f);
        }
        // Alerts, made from their components when asked, as a sheet over the window.
        for (QObject *alert : page->findChildren<QObject *>(QString(), options)) {
            if (!QByteArray(alert->metaObject()->className()).startsWith("WindowAlert_QMLTYPE"))
                continue;
            QMetaObject::invokeMethod(alert, "present");
            const auto dismissed = qScopeGuard([alert] { QMetaObject::invokeMethod(alert, "dismiss"); });
            QObject *view = alert->property("view").value<QObject *>();
            if (!view || !view->inherits("QQuickPopup")
                || !TestWait::until([view] { return view->property("opened").toBool(); }, 3000))
                continue;
            auto *content = view->property("contentItem").value<QQuickItem *>();
            QQuickItem *root = content && content->parentItem() ? content->parentItem() : content;
            const QString dialog = name + QStringLiteral("-alert%1").arg(++n);
            for (const bool dark : {false, true}) {
                setDark(dark);
                check(window, root, dialog, dark, found);
            }
            setDark(false);
            for (const Finding &f : LayoutRules::checkTabOrder(window, root, LayoutRules::allTabStops(root)))
                found.insert(QString::number(int(f.rule)) + f.file + f.object, f);
        }
    }
};

VORLIX_TEST_MAIN_APP(LayoutCheck)
#include "LayoutCheck.moc"
