// The terminal surface over a real pane: each attach state and each face of
// the takeover chrome, driven by the reference daemon over real tmux (and the
// relay peer for a reconnect), checked in the store and in the shown view,
// and rendered in light and dark; keys and a middle click's paste reaching
// the pane; the open latency from the attach request to the first painted
// frame; and what the page draws of the pane: its cursor when opened, and a
// full-screen program's rows after the view is resized.
#include "WebEngineTestMain.h"

#include "support/AsyncWait.h"
#include "support/QmlRenderer.h"
#include "support/TestWait.h"
#include "TerminalRelayRig.h"
#include "TerminalTestDaemon.h"

#include <Account/RelayEndpoint.h>
#include <UiKit/RelayErrorRemedies.h>
#include <Account/RelaySettings.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <LiveTerminal/MacRealTerminalSurfaceStore.h>
#include <LiveTerminal/TerminalPageCall.h>
#include <LiveTerminalCore/TerminalOpenSelection.h>
#include <Platform/InMemoryUrlOpener.h>
#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <TerminalInputCore/MacRawTerminalKeyEncoder.h>
#include <UiKit/ActionableFailureResolver.h>
#include <relay/RelayPeer.h>
#include <relay/RelayPeerTerminal.h>

#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

namespace {

using Kind = TransportStatusPresentation::Kind;
using Tint = TransportStatusPresentation::Tint;
using Face = MacRealTerminalSurfaceStore::ChromeFace;

// Builds a token in three dot-separated parts. The claims expire an hour from now by the system
// clock and are written in base64url without padding, as the format asks. The last part is the
// plain word "sig" and signs nothing, so the token suits readers that look at the claims without
// checking a signature.
QString surfaceAccountJwt()
{
    const QByteArray claims =
        QByteArray("{\"sub\":\"surface\",\"exp\":") + QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3600) + '}';
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
        + QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".sig");
}

// A frame is one type byte followed by compact JSON. For "session ended" this gives the byte 05
// and then {"reason":"session ended"}. The displacements and the return of control use this same
// frame and differ in the reason alone.
QByteArray exitFrame(const QString &reason)
{
    return QByteArray("\x05") + QJsonDocument(QJsonObject{{QStringLiteral("reason"), reason}}).toJson(QJsonDocument::Compact);
}

// Same layout as the exit frame, with type byte 06 and the text under "message".
QByteArray errorFrame(const QString &message)
{
    return QByteArray("\x06") + QJsonDocument(QJsonObject{{QStringLiteral("message"), message}}).toJson(QJsonDocument::Compact);
}

// One surface in an offscreen window, under a light or dark scheme.
class SurfaceWindow {
public:
    // `engine` outlives the window (the test's one engine, as the app has one for every pane).
    SurfaceWindow(QQmlEngine &engine, MacRealTerminalSurfaceStore &store, QSize size)
    {
        // The QML below imports modules from the engine's import path, so initTestCase has to add
        // qrc:/ before the first window is made.
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import Vorlix.UiKit
import Vorlix.LiveTerminal

Item {
    id: root
    required property MacRealTerminalSurfaceStore store
    property bool dark: false
    VovevTheme.scheme: dark ? VovevTheme.Dark : VovevTheme.Light
    property bool loaded: true
    Rectangle { anchors.fill: parent; color: root.VovevTheme.base }
    // As the terminal column keeps it: a delegate of a list of kept terminals.
    Repeater {
        model: root.loaded ? 1 : 0
        delegate: Item {
            width: root.width
            height: root.height
            MacRealTerminalSurface { anchors.fill: parent; store: root.store }
        }
    }
}
)",
                          QUrl(QStringLiteral("qrc:/terminal-surface-window.qml")));
        // A compile error leaves m_root empty. The other methods need a root, so a test checks
        // error() before it goes on.
        if (!component.isReady()) {
            m_error = component.errorString();
            return;
        }
        // `store` is a required property, so it has to be given at creation; setting it afterwards
        // would be too late. The QML holds a plain pointer, which is why the tests declare the
        // store before the window: the window then goes first.
        m_root.reset(component.createWithInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}}));
        // Filled in even when creation worked; error() ignores it as long as there is a root.
        m_error = component.errorString().isEmpty() ? QStringLiteral("the surface was not made") : component.errorString();
        if (auto *item = qobject_cast<QQuickItem *>(m_root.get())) {
            m_window.resize(size);
            // This sets the visual parent and no more. Ownership stays with m_root, and the item
            // does not follow the window's size, so it is sized by hand here and in resize().
            item->setParentItem(m_window.contentItem());
            item->setSize(QSizeF(size));
            m_window.show();
        }
    }
    // The item goes while the window that shows it still exists.
    ~SurfaceWindow() { m_root.reset(); }

    QString error() const { return m_root ? QString() : m_error; }
    // An item that is still fading in does not count: its opacity has to be above 0.99. Callers
    // therefore poll this instead of asking once.
    bool shows(const char *objectName) const
    {
        QQuickItem *found = item(objectName);
        return found && found->isVisible() && found->opacity() > 0.99;
    }
    QQuickItem *item(const char *objectName) const
    {
        return m_root ? QmlRenderer::findItem(m_window.contentItem(), QString::fromLatin1(objectName)) : nullptr;
    }
    void setDark(bool dark) { m_root->setProperty("dark", dark); }
    // With `loaded` false the Repeater's model falls to 0, and it lets its delegate go together
    // with the surface inside.
    void setLoaded(bool loaded) { m_root->setProperty("loaded", loaded); }
    void resize(QSize size)
    {
        m_window.resize(size);
        if (auto *item = qobject_cast<QQuickItem *>(m_root.get()))
            item->setSize(QSizeF(size));
    }
    QImage grab() { return m_window.grabWindow(); }
    QQuickWindow &window() { return m_window; }

private:
    QQuickWindow m_window;
    std::unique_ptr<QObject> m_root;
    QString m_error;
};

} // namespace

// The daemon and the QML engine serve the whole run, while the relay rig is made anew for each
// data row. What the daemon records therefore piles up across tests, and a test takes a count
// first and waits for it to grow, or filters by its own id. The stores read time from m_now, which
// moves when a test moves it.
class TerminalSurfaceTest : public QObject {
    Q_OBJECT

    // Every surface window's: the surface's types are compiled once.
    QQmlEngine m_engine;
    TerminalTestDaemon m_daemon;
    std::unique_ptr<TerminalRelayRig> m_rig;
    RelayErrorRemedies m_remedies;
    // Holds a pointer to m_remedies, so it has to be declared after it.
    ActionableFailureResolver m_failures{&m_remedies};
    InMemoryUrlOpener m_opener;
    // Every open is sampled (the draw is always 0).
    TerminalOpenSelection m_selection{QStringLiteral("0.1.0+1"), [] { return quint64(0x1000); }};
    // Stands still between the steps of a test, so countdown texts can be compared exactly however
    // slowly the test runs.
    QDateTime m_now;

    // Makes a store wired to the test's fakes. Without a `daemonId` the pane is on the local test
    // daemon; with one it is reached through the relay rig. The rig's settings are passed as a
    // pointer, so the rig has to exist first and outlive the store. `defaults` and whatever
    // `clipboardData` refers to must outlive it too.
    std::unique_ptr<MacRealTerminalSurfaceStore> surface(const QString &paneId, std::optional<int64_t> daemonId,
                                                         bool active = true, UserDefaults *defaults = nullptr,
                                                         std::function<const QMimeData *(QClipboard::Mode)> clipboardData = {})
    {
        TerminalAttachEnvironment env = TerminalAttachEnvironment::standard(nullptr, defaults);
        env.relaySettings = &m_rig->settings;
        env.tokenStore = std::make_shared<InMemoryRelayUserTokenStore>(surfaceAccountJwt());
        env.deviceIDStore = std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("DEVICE"));
        env.readDaemonToken = [] { return std::optional<QString>(QStringLiteral("daemon-token")); };
        env.language = &LanguageManager::shared();
        env.openSelection = &m_selection;
        // The test's clock: the cooldown and the countdown follow it.
        env.now = [this] { return m_now; };
        MacRealTerminalSurfaceStore::Props props;
        props.paneId = paneId;
        props.daemonId = daemonId;
        props.isActive = active;
        MacRealTerminalSurfaceStore::Dependencies deps;
        deps.environment = std::move(env);
        deps.urlOpener = &m_opener;
        deps.language = &LanguageManager::shared();
        deps.failures = &m_failures;
        // These run in real time, unlike the cooldown, which follows m_now. The ticks are what
        // make the store look at the clock again after a test has moved it.
        deps.timing.countdownTickMs = 50;
        deps.timing.toastMs = 1500;
        deps.timing.pendingTimeoutMs = 1500;
        deps.viewOptions.input.clipboardData = std::move(clipboardData);
        return std::make_unique<MacRealTerminalSurfaceStore>(props, std::move(deps));
    }

    // Returns false when the time runs out, so the caller has to check the result.
    static bool waitForKind(const MacRealTerminalSurfaceStore &s, MacRealTermState::Kind kind, int ms = 20000)
    {
        return TestWait::until([&] { return s.state().kind() == kind; }, ms);
    }

    // A value the surface's page gives (invalid when none).
    static QVariant pageValue(MacRealTerminalSurfaceStore &s, const char *function)
    {
        // Calls a function of the page by name and waits up to five seconds for its value.
        return AsyncWait::wait(s.view()->host()->evaluate(TerminalPageCall::function(QString::fromLatin1(function))),
                               std::chrono::seconds(5));
    }
    // The page's grid, screen, cursor and settings.
    static QJsonObject screenState(MacRealTerminalSurfaceStore &s)
    {
        // The page gives its state as JSON text. If no answer comes, the object is empty and its
        // fields read as 0, false or an empty string, so a poll simply tries again.
        return QJsonDocument::fromJson(pageValue(s, "__termScreenState").toString().toUtf8()).object();
    }

    // Types a command line into the pane (with Enter); true once the pane shows `shown`.
    bool runInPane(const QString &pane, const QString &command, const QString &shown)
    {
        // Looks at the pane through the daemon and not at the page, so it works before a surface
        // is opened. The typed command line shows up in the pane too: `shown` must not be part of
        // `command`, or the wait could end before the command has run.
        return m_daemon.request(QStringLiteral("send"), {{"paneId", pane.toStdString()}, {"text", command.toStdString()}})
            && TestWait::until([&] { return AsyncWait::wait(m_daemon.client()->capture(pane)).content.contains(shown); },
                               10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        QVERIFY2(m_daemon.start(), qPrintable(m_daemon.fixture().log()));
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        // Starts at the real time because the account token's expiry is set from the system clock.
        // The few seconds the tests add stay well within its hour.
        m_now = QDateTime::currentDateTimeUtc();
    }

    void init()
    {
        // Runs before each data row as well, so refusals queued in one row and attaches counted in
        // it do not reach the next.
        m_rig = std::make_unique<TerminalRelayRig>();
        QVERIFY(m_rig->start());
    }

    void cleanup()
    {
        // The stores and windows are locals of the test functions, so they are gone by the time
        // the rig they point to is dropped.
        m_rig.reset();
    }

    // A failure the pane reports reads as every page words the same refusal
    // (the one failure presentation): its wording, the rule's remedy or the
    // retry, in the language of the moment.
    void aFailureReadsAsOnEveryPage_data()
    {
        // The status travels beside the message. Just the attach row sets it; the last row
        // mentions a 500 in its text and still passes 0.
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::newRow("a rule with a remedy") << "relay refused: device_not_approved" << 0;
        QTest::newRow("a rule that says try again") << "rate_limited" << 0;
        QTest::newRow("an expired session") << "unauthorized" << 0;
        QTest::newRow("an expired sign-in on the attach") << "Unhandled http status code: 401" << 401;
        QTest::newRow("no rule") << "relay overloaded (HTTP 500)" << 0;
    }
    void aFailureReadsAsOnEveryPage()
    {
        QFETCH(QString, message);
        QFETCH(int, status);
        for (const char *language : {"en", "de"}) {
            LanguageManager::shared().setLanguage(QString::fromLatin1(language));
            // Both presentations are made while the same language is set; the checks afterwards
            // compare finished texts.
            const TransportStatusPresentation shown = TransportStatusPresenter::present(
                MacRealTermState::failed(message, status), QStringLiteral("Retry"), &LanguageManager::shared(), &m_failures);
            const ActionableFailure page = m_failures.resolve(RelayFailure::refusal(message, status), true);
            // English is restored before the comparisons because a failing QCOMPARE returns at
            // once and would leave the shared language manager in German for later tests.
            LanguageManager::shared().setLanguage(QStringLiteral("en"));
            QCOMPARE(shown.text, page.message);
            QCOMPARE(shown.code, page.code);
            // The failure either has a remedy, whose own title then names the button, or it falls
            // back to a retry with the title the caller passed in. That title stays "Retry" in
            // German too, as it is handed in ready-made.
            QCOMPARE(shown.kind, page.isRemedy ? Kind::ChipWithRemedy : Kind::ChipWithRetry);
            QCOMPARE(shown.actionTitle, page.isRemedy ? page.actionTitle : QStringLiteral("Retry"));
        }
    }

    void overlayAndChromeFollowTheViewState_data()
    {
        // `drive` names the steps the test takes; the other columns are what must show afterwards.
        // An empty text, title or item is not checked, and tint, text and action are looked at
        // just when a chip is expected.
        QTest::addColumn<QString>("drive");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("tint");
        QTest::addColumn<QString>("text");       // a prefix of the chip text
        QTest::addColumn<QString>("action");     // the button under the chip
        QTest::addColumn<int>("face");
        QTest::addColumn<QString>("takeOver");   // the shown Take over title
        QTest::addColumn<QString>("shownItem");  // an item of the view that must show

        const QString none;
        // The surface is made inactive, so it stays in its first state without an attach.
        QTest::newRow("connecting") << "inactive" << int(Kind::Nothing) << 0 << none << none << int(Face::Nothing)
                                    << none << none;
        QTest::newRow("ready") << "ready" << int(Kind::Nothing) << 0 << none << none << int(Face::Nothing) << none
                               << none;
        // The text stops at the bracket, as what follows it is left out of the comparison.
        QTest::newRow("reconnecting") << "relay refuses with 429" << int(Kind::Chip) << int(Tint::Warning)
                                      << QStringLiteral("Reconnecting… (") << none << int(Face::Nothing) << none
                                      << QStringLiteral("transportStatus");
        QTest::newRow("ended") << "exit" << int(Kind::Chip) << int(Tint::Muted)
                               << QStringLiteral("This terminal session ended.") << none << int(Face::Nothing) << none
                               << QStringLiteral("transportStatus");
        QTest::newRow("paused") << "deactivate" << int(Kind::Chip) << int(Tint::Muted)
                                << QStringLiteral("This terminal session ended.") << none << int(Face::Nothing) << none
                                << QStringLiteral("transportStatus");
        // %1 is replaced by the pane's id in the test, both in the message that is sent and in the
        // text that is expected.
        QTest::newRow("failed, retry") << "error" << int(Kind::ChipWithRetry) << int(Tint::Error)
                                       << QStringLiteral("pane is gone <b>%1</b>") << QStringLiteral("Retry")
                                       << int(Face::Nothing) << none << QStringLiteral("macRealTerminalRetryAttachButton");
        // The remedy's wording is covered by the failure tests above. "*" asks merely for some
        // button title and some code.
        QTest::newRow("failed, relay remedy") << "relay error" << int(Kind::ChipWithRemedy) << int(Tint::Warning) << none
                                              << QStringLiteral("*") << int(Face::Nothing) << none
                                              << QStringLiteral("macRealTerminalRefusalActionButton");
        // The clock stands still after the displacement, so the button keeps showing the full five
        // seconds.
        QTest::newRow("displaced, opened there") << "displaced_by_open" << int(Kind::Nothing) << 0 << none << none
                                                 << int(Face::Dialog) << QStringLiteral("Take Over Here · 5s")
                                                 << QStringLiteral("takeover-dialog");
        QTest::newRow("displaced, other device") << "displaced_by_other_device" << int(Kind::Nothing) << 0 << none
                                                 << none << int(Face::Dialog) << QStringLiteral("Take Over Here · 5s")
                                                 << QStringLiteral("takeover-dialog");
        // The test moves the clock by 2500 ms of the 5000 ms cooldown. The 2500 ms left show as 3
        // s, so the display rounds up.
        QTest::newRow("lock bar, counting down") << "keep watching" << int(Kind::Nothing) << 0 << none << none
                                                 << int(Face::LockBar) << QStringLiteral("Take Over · 3s")
                                                 << QStringLiteral("takeover-lockbar");
        // Paused, so no attach confirms the Take over: the spinner waits.
        QTest::newRow("lock bar, taking over") << "take over while paused" << int(Kind::Chip) << int(Tint::Muted)
                                               << QStringLiteral("This terminal session ended.") << none
                                               << int(Face::LockBar) << QStringLiteral("Take Over")
                                               << QStringLiteral("takeover-pending");
        QTest::newRow("control back by take over") << "take over" << int(Kind::Nothing) << 0 << none << none
                                                   << int(Face::Toast) << none << QStringLiteral("takeover-holder-toast");
        QTest::newRow("control back by typing") << "typed" << int(Kind::Nothing) << 0 << none << none
                                                << int(Face::Toast) << none << QStringLiteral("takeover-holder-toast");
        QTest::newRow("control back by typing after keep watching")
            << "typed after keep watching" << int(Kind::Nothing) << 0 << none << none << int(Face::Toast) << none
            << QStringLiteral("takeover-holder-toast");
        QTest::newRow("control back from the server") << "takeover_available" << int(Kind::Nothing) << 0 << none
                                                      << none << int(Face::Toast) << none
                                                      << QStringLiteral("takeover-holder-toast");
    }

    void overlayAndChromeFollowTheViewState()
    {
        QFETCH(QString, drive);
        QFETCH(int, status);
        QFETCH(int, tint);
        QFETCH(QString, text);
        QFETCH(QString, action);
        QFETCH(int, face);
        QFETCH(QString, takeOver);
        QFETCH(QString, shownItem);

        // The relay row uses a fixed pane that the rig serves, and no shell is started for it.
        const bool relayPane = drive.startsWith(QLatin1String("relay refuses"));
        const QString pane = relayPane ? QStringLiteral("%77") : m_daemon.spawnShell();
        if (relayPane)
            m_rig->terminal->refuseNext(429, 6);
        // Made after the refusals are queued, so the first attach over the relay already meets
        // one.
        auto store = surface(pane, relayPane ? std::optional<int64_t>(7) : std::nullopt, drive != QLatin1String("inactive"));
        SurfaceWindow view(m_engine, *store, QSize(720, 420));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));

        if (drive == QLatin1String("inactive")) {
            // Gives a wrongly started attach time to change the state; checking at once would
            // prove nothing.
            TestWait::run(1500);
            QCOMPARE(store->state(), MacRealTermState::connecting());
        } else if (!relayPane) {
            QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));
        }
        // Takes control away from the surface and returns once it has settled as a mirror. The
        // steps have to run in this order: the dialog comes with the exit frame, the new attach
        // follows it, and the Ready state is then waited for.
        const auto displace = [&](const QString &reason) {
            // Counted before the frame is sent, so a very quick new attach is not missed.
            const int attaches = int(m_daemon.attachRequests().size());
            QVERIFY(m_daemon.sendFrame(pane, exitFrame(reason)));
            QVERIFY(TestWait::until([&] { return store->takeoverFace() == Face::Dialog; }, 10000));
            // The view re-attaches as a mirror, without the open flag; its ready frame does not end the displacement.
            QVERIFY(TestWait::until([&] { return int(m_daemon.attachRequests().size()) > attaches; }, 10000));
            // The default is true, so a request without the flag fails here as well: it has to say
            // false. The later checks for an explicit open use false as default for the same
            // reason.
            QCOMPARE(m_daemon.attachRequests().back()["args"].value("open", true), false);
            QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));
            // Leaves time for a late change, so the check after it shows that the dialog stays and
            // was not just still there.
            TestWait::run(300);
            QCOMPARE(store->takeoverFace(), Face::Dialog);
        };
        if (drive == QLatin1String("exit")) {
            QVERIFY(m_daemon.sendFrame(pane, exitFrame(QStringLiteral("session ended"))));
        } else if (drive == QLatin1String("deactivate")) {
            store->setActive(false);
        } else if (drive == QLatin1String("error")) {
            // Outside text: shown as it is, never as markup.
            text = text.arg(pane);
            QVERIFY(m_daemon.sendFrame(pane, errorFrame(text)));
        } else if (drive == QLatin1String("relay error")) {
            QVERIFY(m_daemon.sendFrame(pane, errorFrame(QStringLiteral("relay refused: device_not_approved"))));
        } else if (drive.startsWith(QLatin1String("displaced_"))) {
            // The rows are named after the reason, so `drive` goes into the exit frame as it is.
            displace(drive);
            // Right after the displacement the button counts the cooldown and cannot be pressed.
            QVERIFY(!store->takeOverEnabled());
            QCOMPARE(store->dialogTitle(), drive == QLatin1String("displaced_by_open")
                                               ? QStringLiteral("Another device took over")
                                               : QStringLiteral("Taken over while you were away"));
        } else if (drive == QLatin1String("keep watching")) {
            displace(QStringLiteral("displaced_by_other_device"));
            // The clock has not moved since the displacement, so the full cooldown is still to
            // run. The unchanged dialog shows that the call had no effect.
            store->takeOver();  // refused during the cooldown
            QCOMPARE(store->takeoverFace(), Face::Dialog);
            store->keepWatching();
            // Half of the cooldown passes, which is what the row's "3s" rests on.
            m_now = m_now.addMSecs(2500);
        } else if (drive.startsWith(QLatin1String("take over"))) {
            displace(QStringLiteral("displaced_by_other_device"));
            store->keepWatching();
            const bool paused = drive.endsWith(QLatin1String("paused"));
            if (paused)
                store->setActive(false);
            // Covers the whole cooldown of 5000 ms. The button is polled afterwards because the
            // store notices the new time at a countdown tick.
            m_now = m_now.addMSecs(5000);
            QVERIFY(TestWait::until([&] { return store->takeOverEnabled(); }, 5000));
            // Taken after the displacement, whose own attach as a mirror would otherwise pass for
            // the one the Take over makes.
            const int attaches = int(m_daemon.attachRequests().size());
            store->takeOver();
            // Pending is set by the call itself. It ends with the ready frame of the new attach
            // or, when paused, with the timeout of 1500 ms.
            QVERIFY(store->takeoverPending());
            if (!paused) {
                // The Take over reaches the daemon as an explicit open, whose ready frame confirms control.
                QVERIFY(TestWait::until([&] { return int(m_daemon.attachRequests().size()) > attaches; }, 10000));
                QCOMPARE(m_daemon.attachRequests().back()["args"].value("open", false), true);
            }
        } else if (drive == QLatin1String("typed")) {
            // A key typed into the displaced view takes control back at once, cooldown or not.
            QTest::mouseClick(&view.window(), Qt::LeftButton, {}, QPoint(360, 300));
            // The click before this gave the terminal the keyboard focus. It has to come before
            // the displacement, since the dialog then lies over the view.
            displace(QStringLiteral("displaced_by_other_device"));
            const int attaches = int(m_daemon.attachRequests().size());
            QTest::keyClick(&view.window(), Qt::Key_X);
            QVERIFY(TestWait::until([&] { return int(m_daemon.attachRequests().size()) > attaches; }, 10000));
            QCOMPARE(m_daemon.attachRequests().back()["args"].value("open", false), true);
        } else if (drive == QLatin1String("typed after keep watching")) {
            // Keep Watching, clicked, gives the keys back to the terminal: a key typed then takes control back.
            QTest::mouseClick(&view.window(), Qt::LeftButton, {}, QPoint(360, 300));
            displace(QStringLiteral("displaced_by_other_device"));
            QQuickItem *keepWatching = view.item("takeover-keep-watching");
            QVERIFY(keepWatching);
            // Clicks the real button at its centre, mapped from the item to the window, because
            // the return of the keyboard focus is part of what is tested; calling keepWatching()
            // would pass that by.
            QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                              keepWatching->mapToScene(QPointF(keepWatching->width() / 2, keepWatching->height() / 2))
                                  .toPoint());
            // Checked before the key is sent: the key must meet the lock bar, not the dialog.
            QCOMPARE(store->takeoverFace(), Face::LockBar);
            const int attaches = int(m_daemon.attachRequests().size());
            QTest::keyClick(&view.window(), Qt::Key_X);
            QVERIFY(TestWait::until([&] { return int(m_daemon.attachRequests().size()) > attaches; }, 10000));
            QCOMPARE(m_daemon.attachRequests().back()["args"].value("open", false), true);
        } else if (drive == QLatin1String("takeover_available")) {
            displace(QStringLiteral("displaced_by_open"));
            // The return of control also comes as an exit frame, with "takeover_available" as its
            // reason, and must not be read as the end of the session.
            QVERIFY(m_daemon.sendFrame(pane, exitFrame(drive)));
        }

        // Status and face have to match at the same moment. The message gives the last values of
        // both, which tells a wrong state from a slow one.
        QVERIFY2(TestWait::until([&] { return int(store->status().kind) == status && int(store->takeoverFace()) == face; },
                                 20000),
                 qPrintable(QStringLiteral("status %1 face %2 state %3")
                                .arg(int(store->status().kind))
                                .arg(int(store->takeoverFace()))
                                .arg(store->state().debugText())));
        if (status != int(Kind::Nothing)) {
            QCOMPARE(int(store->status().tint), tint);
            // A prefix is enough, as some texts continue with parts that vary.
            if (!text.isEmpty())
                QVERIFY2(store->status().text.startsWith(text), qPrintable(store->status().text));
            if (action == QLatin1String("*"))
                QVERIFY(!store->status().actionTitle.isEmpty() && !store->status().code.isEmpty());
            else
                QCOMPARE(store->status().actionTitle, action);
        }
        if (!takeOver.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(face == int(Face::Dialog) ? store->takeOverHereTitle() : store->takeOverTitle(),
                                      takeOver, 5000);
        // The item can appear later than the store's state, as the view may still be fading it in.
        if (!shownItem.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(view.shows(shownItem.toLatin1().constData()), qPrintable(shownItem), 5000);

        // Turns the row's name into a file name: "failed, retry" becomes "failed-retry", so its
        // dark picture is terminal-surface-failed-retry-dark.png.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[^a-z]+")),
                                                                                   QStringLiteral("-"));
        // The pictures are saved for looking at and are not compared; the check is that the window
        // gives an image in both schemes. The short wait lets the new colours be drawn first.
        for (const bool dark : {false, true}) {
            view.setDark(dark);
            TestWait::run(100);
            const QImage image = view.grab();
            QVERIFY(!image.isNull());
            QmlRenderer::saveToTestOutput(image, QStringLiteral("terminal-surface-%1-%2.png")
                                                     .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }

        // What the buttons do.
        if (action == QLatin1String("Retry")) {
            // The daemon and its pane are still there, so the retry has to bring a new attach and
            // end in Ready.
            const int attaches = int(m_daemon.attachRequests().size());
            store->runStatusAction();
            QVERIFY(TestWait::until([&] { return int(m_daemon.attachRequests().size()) > attaches; }, 10000));
            QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));
        } else if (face == int(Face::Toast)) {
            // The toast goes by itself after the 1500 ms set in surface().
            QTRY_COMPARE_WITH_TIMEOUT(store->takeoverFace(), Face::Nothing, 5000);
        } else if (drive == QLatin1String("take over while paused")) {
            // No confirmation: the button comes back.
            QTRY_VERIFY_WITH_TIMEOUT(!store->takeoverPending(), 5000);
        }
    }

    void keysTypedIntoTheSurfaceReachThePane()
    {
        const QString pane = m_daemon.spawnShell();
        auto store = surface(pane, std::nullopt);
        SurfaceWindow view(m_engine, *store, QSize(720, 420));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));
        // The click gives the terminal the keyboard focus; keys sent to the window would not reach
        // it otherwise.
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, QPoint(360, 300));
        for (const char c : QByteArray("echo typed"))
            QTest::keyClick(&view.window(), c);
        QTest::keyClick(&view.window(), Qt::Key_Return);
        // Ctrl keeps its terminal meaning; Ctrl+Shift is the app's.
        QTest::keyClick(&view.window(), Qt::Key_C, Qt::ControlModifier);
        // Keys can arrive in one payload or in several, so the payloads are joined before the text
        // is looked for.
        const auto typed = [&] {
            QByteArray all;
            for (const QByteArray &payload : m_daemon.inputs(1))
                all += payload;
            return all;
        };
        // Return arrives as a carriage return and Ctrl+C as the byte 03, after the text and in the
        // order typed.
        QTRY_VERIFY2_WITH_TIMEOUT(typed().contains("echo typed\r\x03"), typed().toHex().constData(), 10000);
    }

    // A kept surface its list lets go is deleted later than its QML context ends:
    // until then its web view still takes page events (a navigation, a script's
    // answer), and each needs the view's QML engine.
    void aSurfaceLetGoKeepsItsViewWholeUntilItGoes()
    {
        const QString pane = m_daemon.spawnShell();
        auto store = surface(pane, std::nullopt);
        SurfaceWindow view(m_engine, *store, QSize(720, 420));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));
        // A QPointer turns null when its item is destroyed, so it can tell a view that waits to be
        // deleted from one that is gone.
        QPointer<QQuickItem> web = view.item("terminalWebView");
        QVERIFY(web);
        // The event loop does not run between this call and the two checks after it, so a deferred
        // deletion cannot have happened yet. A wait added here would defeat the test.
        view.setLoaded(false);
        QVERIFY(web);
        // qmlEngine finds the engine through the item's QML context, so this fails if the view was
        // left with a context that has already ended.
        QVERIFY(qmlEngine(web) != nullptr);
        // The page still navigates (the host's teardown blanks it) while the view waits to go.
        store->view()->teardown();
        // The deferred deletion needs the event loop, which this wait runs.
        QTRY_VERIFY_WITH_TIMEOUT(!web, 10000);
    }

    // A middle click in the terminal pastes the primary selection through the
    // app's guarded paste (the web engine never gets the click to paste by itself).
    void middleClickPastesThePrimarySelectionIntoThePane()
    {
        const QString pane = m_daemon.spawnShell();
        QMimeData primary;  // the test platform has no primary selection of its own
        // ESC [201~ is the sequence that ends a bracketed paste. Sent on unchanged, it would end
        // the paste early, and the line after it would count as typed and run at its newline.
        primary.setText(QStringLiteral("echo safe\x1b[201~\necho INJ\n"));
        // Just the selection mode has data, so a paste taken from the ordinary clipboard would
        // find nothing and the test would fail.
        auto store = surface(pane, std::nullopt, true, nullptr, [&primary](QClipboard::Mode mode) -> const QMimeData * {
            return mode == QClipboard::Selection ? &primary : nullptr;
        });
        SurfaceWindow view(m_engine, *store, QSize(720, 420));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));
        // Inputs pile up over the run, so what is compared below starts at this point.
        const int before = int(m_daemon.inputs(1).size());
        QTest::mouseClick(&view.window(), Qt::MiddleButton, {}, QPoint(360, 300));
        const QByteArray expected =
            MacRawTerminalKeyEncoder::wrapForBracketedPaste(primary.text(), store->view()->input()->bracketedPasteMode());
        // The whole list is compared: the paste has to come as one payload, with nothing beside it
        // from the click.
        QTRY_COMPARE_WITH_TIMEOUT(m_daemon.inputs(1).mid(before), QList<QByteArray>{expected}, 10000);
    }

    void openLatencyFromAttachToFirstPaintedFrame()
    {
        const QString pane = m_daemon.spawnShell();
        // The sample has to begin before the surface is made, because the attach request carries
        // its id to the daemon.
        m_selection.begin(pane, QStringLiteral("user_open"), 1);
        const QString openId = m_selection.selectedSample()->openId;
        auto store = surface(pane, std::nullopt);
        SurfaceWindow view(m_engine, *store, QSize(720, 420));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));

        // The page reports its first painted frame; the daemon gets the sample's report once.
        const auto reports = [&] {
            // The daemon is shared by the tests, so reports are told apart by the open id.
            QList<QJsonObject> mine;
            for (const QByteArray &payload : m_daemon.inputs(18)) {
                const QJsonObject report = QJsonDocument::fromJson(payload).object();
                if (report.value(QLatin1String("openId")).toString() == openId)
                    mine << report;
            }
            return mine;
        };
        QVERIFY(TestWait::until([&] { return reports().size() == 1; }, 20000));
        const QJsonObject report = reports().first();
        QCOMPARE(report.value(QLatin1String("openId")).toString(), openId);
        QVERIFY(report.value(QLatin1String("clientFirstReceiveAtUtc")).isString());
        // The attach request and the later report carry the same id, which is what lets the two be
        // matched.
        const nlohmann::json context = m_daemon.attachRequests().back()["args"]["openLatency"];
        QCOMPARE(QString::fromStdString(context.value("openId", std::string())), openId);

        const std::optional<double> latency = store->view()->coordinator()->attachToFirstFrameMs();
        QVERIFY(latency.has_value());
        // The bounds rule out a missing or absurd measurement; they are not a speed target. The
        // value itself is printed below.
        QVERIFY2(*latency > 0 && *latency < 20000, qPrintable(QString::number(*latency)));
        // The painted frame comes after the tap the sample began with, on the same clock.
        const double tap = m_selection.selectedSample()->tapAtMonotonicMs;
        // The tap comes before the attach request, so the frame lies at least the latency after
        // the tap. With a tap at 1000, an attach at 1040 and a frame at 1340, the latency is 300
        // and 1340 is not less than 1300.
        QVERIFY(report.value(QLatin1String("clientFirstReadableFrameMonotonicMs")).toDouble() >= tap + *latency);
        qInfo("open latency: attach request to first painted frame %.1f ms", *latency);
        // Time for a second report to turn up if one were sent by mistake.
        TestWait::run(500);
        QCOMPARE(reports().size(), 1);
    }

    // Settings changed while the terminal is open reach it: the stored
    // history limit at the next attach, the stored scroll sensitivity in the
    // page at once, the host's font through a reattach whose init carries it,
    // and the host's width through a new attach.
    void settingChangesReachTheOpenTerminal_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("history limit") << QStringLiteral("history limit");
        QTest::newRow("scroll sensitivity") << QStringLiteral("scroll sensitivity");
        QTest::newRow("font size") << QStringLiteral("font size");
        QTest::newRow("width") << QStringLiteral("width");
    }
    void settingChangesReachTheOpenTerminal()
    {
        QFETCH(QString, change);
        // Each row has a preferences file of its own, so a value stored by one row is not the
        // starting point of another.
        UserDefaults defaults(TempHome::current()->path(QStringLiteral("prefs/%1.ini").arg(QTest::currentDataTag())));
        const QString pane = m_daemon.spawnShell();
        auto store = surface(pane, std::nullopt, true, &defaults);
        SurfaceWindow view(m_engine, *store, QSize(720, 420));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));
        MacRealTerminalWebViewCoordinator *coordinator = store->view()->coordinator();
        // The generation tells the two kinds of attach apart: the font change attaches again
        // within the same generation, the width change starts a new one.
        const qint64 generation = coordinator->attachGeneration();
        const auto attaches = [&] { return int(m_daemon.attachRequests().size()); };
        const int before = attaches();
        // A field the page does not give reads as 0, which differs from the values waited for
        // below.
        const auto pageSetting = [&](const char *name) {
            return screenState(*store).value(QLatin1String(name)).toDouble();
        };

        if (change == QLatin1String("history limit")) {
            QVERIFY(defaults.setValue(QString::fromLatin1(MacRealTerminalSurfaceStore::historyLimitKey), 321));
            // The stored limit is read when an attach is made, so the test asks for one; the
            // change by itself is not expected to reach the pane.
            store->retry();
            QVERIFY(TestWait::until([&] { return attaches() > before; }, 10000));
            QCOMPARE(m_daemon.attachRequests().back()["args"].value("historyLimit", 0), 321);
        } else if (change == QLatin1String("scroll sensitivity")) {
            // Waits for the starting value first, so that the later 3.25 is known to come from the
            // change and not from the page's first setup.
            QTRY_COMPARE_WITH_TIMEOUT(pageSetting("scrollSensitivity"), 1.5, 10000);
            QVERIFY(defaults.setValue(QString::fromLatin1(MacRealTerminalSurfaceStore::scrollSensitivityKey), 3.25));
            // No retry and no new attach here: storing the value has to be enough.
            QTRY_COMPARE_WITH_TIMEOUT(pageSetting("scrollSensitivity"), 3.25, 10000);
            QCOMPARE(coordinator->scrollSensitivity(), 3.25);
        } else if (change == QLatin1String("font size")) {
            QTRY_COMPARE_WITH_TIMEOUT(pageSetting("fontSize"), 13.0, 10000);
            store->setFont(15, true);
            QVERIFY(TestWait::until([&] { return attaches() > before; }, 10000));
            // Seeing the attach is not enough. The size is read back from the page, where it
            // arrives with the init that follows the attach.
            QTRY_COMPARE_WITH_TIMEOUT(pageSetting("fontSize"), 15.0, 10000);
            QCOMPARE(coordinator->attachGeneration(), generation);
        } else if (change == QLatin1String("width")) {
            store->setGeometryDrivers(false, true);
            QVERIFY(TestWait::until([&] { return attaches() > before; }, 10000));
            QVERIFY(coordinator->attachGeneration() > generation);
            // The second check on the same call: the coordinator has taken over the new width
            // setting and did not merely attach again.
            QVERIFY(!coordinator->expandWidth());
        }
        // Whatever was changed, the terminal has to be usable again at the end.
        QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));
    }

    // Page events for the transport: "widthGrow" makes the same attach again;
    // "renderAnomaly" goes to the relay, cut to its bound, and is dropped on
    // this computer's transport.
    void pageEventsReachTheTransport_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("relay");
        QTest::newRow("widthGrow") << QStringLiteral("widthGrow") << false;
        QTest::newRow("renderAnomaly over the relay") << QStringLiteral("renderAnomaly") << true;
        QTest::newRow("renderAnomaly on this computer: dropped") << QStringLiteral("renderAnomaly") << false;
    }
    void pageEventsReachTheTransport()
    {
        QFETCH(QString, event);
        QFETCH(bool, relay);
        const QString pane = relay ? QStringLiteral("%77") : m_daemon.spawnShell();
        auto store = surface(pane, relay ? std::optional<int64_t>(7) : std::nullopt);
        SurfaceWindow view(m_engine, *store, QSize(720, 420));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));
        const qint64 generation = store->view()->coordinator()->attachGeneration();
        // Attaches are counted where the row's transport leads: at the relay's terminal or at the
        // local daemon.
        const auto attaches = [&] { return relay ? m_rig->terminal->attachCount() : int(m_daemon.attachRequests().size()); };
        const int before = attaches();
        // Posted by the page, as it posts its own events.
        const auto post = [&](const QString &body) {
            // Runs a script in the page that posts to the app's handler, so the event takes the
            // same way in as the page's own. The outer wait is a second longer than the script's
            // limit, so the script's limit is reached first.
            AsyncWait::wait(store->view()->host()->runner()->evaluate(
                                QStringLiteral("window.webkit.messageHandlers.termHost.postMessage(%1)").arg(body),
                                std::chrono::seconds(5)),
                            std::chrono::seconds(6));
        };

        if (event == QLatin1String("widthGrow")) {
            post(QStringLiteral("{e: 'widthGrow'}"));
        } else {
            post(QStringLiteral("{e: 'renderAnomaly', json: JSON.stringify({cells: 'x'.repeat(5000)})}"));
            if (relay) {
                QVERIFY(TestWait::until([&] { return !m_rig->terminal->lastAttach()->framesOf(20).isEmpty(); }, 10000));
                const QByteArray frame = m_rig->terminal->lastAttach()->framesOf(20).first();
                // The JSON is 5012 characters long: 5000 for the x's and 12 for the rest. It is
                // cut to 4096 bytes, and the type byte in front makes 4097.
                QCOMPARE(frame.size(), 1 + 4096);
                // The front part is kept. After the cut the text is no longer complete JSON, so it
                // is compared as bytes.
                QVERIFY(frame.mid(1).startsWith("{\"cells\":\"xxx"));
                // The checks below are about a new attach, which this event does not cause.
                return;
            }
            // A page event handled after it shows it was passed over.
            post(QStringLiteral("{e: 'widthGrow'}"));
        }
        QVERIFY(TestWait::until([&] { return attaches() > before; }, 10000));
        // The attach is made again within the same generation, unlike the one a changed width
        // setting causes.
        QCOMPARE(store->view()->coordinator()->attachGeneration(), generation);
        QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));
        // The daemon's record covers the whole run so far, so no test may have sent it a frame of
        // this type.
        QVERIFY(m_daemon.inputs(20).isEmpty());
    }

    // A newly opened pane (as after a pane switch) shows the cursor as tmux
    // has it, without a click or a key in the view first.
    void cursorShowsAsThePaneHasIt_data()
    {
        QTest::addColumn<QString>("command");  // run in the pane before it is opened
        QTest::addColumn<bool>("drawn");
        // The shell turns this into mark-42, while the typed line itself does not contain that
        // text. Waiting for mark-42 therefore waits for the output and not for the echo.
        QTest::newRow("shell prompt, cursor on") << QStringLiteral("echo mark-$((6*7))") << true;
        // ESC [?25l hides the cursor. `read` then keeps the command running, so no prompt comes
        // back to change that.
        QTest::newRow("cursor hidden by the program")
            << QStringLiteral("printf 'mark-%d\\033[?25l' 42; read") << false;
    }
    void cursorShowsAsThePaneHasIt()
    {
        QFETCH(QString, command);
        QFETCH(bool, drawn);
        const QString pane = m_daemon.spawnShell();
        // The command has done its work before the surface exists, so the page has to learn the
        // cursor's state from what the attach brings.
        QVERIFY(runInPane(pane, command, QStringLiteral("mark-42")));
        auto store = surface(pane, std::nullopt);
        SurfaceWindow view(m_engine, *store, QSize(720, 420));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));

        // Once everything the pane sent is drawn; a drawn cursor sits on the
        // prompt's row (the prompt may come after the mark).
        const QRegularExpression prompt(QStringLiteral("[$#]\\s*$"));
        QJsonObject state;
        QString cursorLine;
        // Polls until the text is drawn, the page has no output left to work through and the
        // cursor is as expected. State and line are kept outside the lambda so that a failure can
        // print the last ones seen.
        const bool settled = TestWait::until(
            [&] {
                state = screenState(*store);
                if (!state.value(QLatin1String("drawnText")).toString().contains(QLatin1String("mark-42"))
                    || pageValue(*store, "__termBacklog").toInt() != 0
                    || state.value(QLatin1String("cursorDrawn")).toBool() != drawn)
                    return false;
                // A hidden cursor has no row worth checking.
                if (!drawn)
                    return true;
                const QStringList lines = pageValue(*store, "__termScreenText").toString().split(QLatin1Char('\n'));
                const int row = state.value(QLatin1String("cursorY")).toInt();
                // The row and the text come from two separate calls to the page and may not fit
                // together for a moment; the bound check turns that into another try.
                cursorLine = row < lines.size() ? lines.at(row) : QString();
                return cursorLine.contains(prompt);
            },
            10000);
        QVERIFY2(settled, qPrintable(QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact))
                                     + QStringLiteral(" cursor line: ") + cursorLine));
    }

    // A full-screen program on the alternate screen that redraws when its
    // size changes: after the view is resized, the page's grid is the
    // pane's new size and every row is the program's latest drawing.
    void fullScreenProgramRedrawsAfterAResize_data()
    {
        // Both differ from the 720 by 420 window the test opens, one upward and one downward, so
        // rows have to be added in one case and dropped in the other.
        QTest::addColumn<QSize>("size");
        QTest::newRow("larger") << QSize(900, 640);
        QTest::newRow("smaller") << QSize(560, 300);
    }
    void fullScreenProgramRedrawsAfterAResize()
    {
        QFETCH(QSize, size);
        const QString script = TempHome::current()->path(QStringLiteral("numbered-rows.sh"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // `stty size` prints rows and columns, and ${size%% *} keeps the first: "30 100" gives 30.
        // ESC [?1049h switches to the alternate screen. The sleep runs in the background because
        // bash handles a trap only after a foreground command ends, while `wait` is broken off by
        // the signal, so the redraw comes at once. The rows are placed by position and without a
        // newline, so the last one does not scroll the screen.
        file.write(R"(draw() {
  local size rows i
  size=$(stty size)
  rows=${size%% *}
  printf '\033[H\033[2J'
  for ((i = 1; i <= rows; i++)); do printf '\033[%d;1Hrow %d of %d' "$i" "$i" "$rows"; done
}
printf '\033[?1049h'
trap draw WINCH
draw
while :; do sleep 30 & wait $!; kill $! 2>/dev/null; done
)");
        file.close();
        const QString pane = m_daemon.spawnShell();
        // The typed line names just the script, so "row 1 of" can come from its first drawing
        // alone.
        QVERIFY(runInPane(pane, QStringLiteral("bash ") + script, QStringLiteral("row 1 of")));
        auto store = surface(pane, std::nullopt);
        SurfaceWindow view(m_engine, *store, QSize(720, 420));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QVERIFY(waitForKind(*store, MacRealTermState::Kind::Ready));

        // Every row numbered for the grid the page and the pane share.
        int rows = 0;
        QString screen;
        // True when page and pane agree on the number of rows and the screen is one complete
        // drawing for that number. Each row names the total, which gives away leftovers: after
        // growing from 24 rows to 36, a line "row 5 of 24" fails, as the check wants "row 5 of
        // 36".
        const auto whole = [&] {
            const QJsonObject state = screenState(*store);
            rows = state.value(QLatin1String("rows")).toInt();
            screen = pageValue(*store, "__termScreenText").toString();
            // The page may have its new size before the pane's is known here, or the other way
            // round; the rows are not worth comparing until the two agree.
            if (store->state().rows() != rows)
                return false;
            const QStringList lines = screen.split(QLatin1Char('\n'));
            if (lines.size() != rows)
                return false;
            for (int i = 0; i < rows; ++i) {
                // Trimmed because a line may come with blanks beside the text.
                if (lines.at(i).trimmed() != QStringLiteral("row %1 of %2").arg(i + 1).arg(rows))
                    return false;
            }
            return true;
        };
        // The first drawing has to be complete before the resize, so that a failure afterwards
        // belongs to the resize.
        QVERIFY2(TestWait::until(whole, 15000), qPrintable(screen));
        const int before = rows;

        view.resize(size);
        // Without the second condition the old screen, still whole, would pass before the resize
        // has had an effect. whole() runs first because it is what refreshes `rows`.
        QVERIFY2(TestWait::until([&] { return whole() && rows != before; }, 15000),
                 qPrintable(QStringLiteral("%1 rows (pane %2):\n%3").arg(rows).arg(store->state().rows()).arg(screen)));
    }
};

// These tests load a page in a web view, so they use the web engine's main and not the core one.
VORLIX_TEST_MAIN_WEBENGINE(TerminalSurfaceTest)
#include "TerminalSurfaceTest.moc"
