/*
 * Drives the account pages in a real QQuickWindow with mouse and key events, while a loopback
 * RelayPeer plays the server. One context, engine and window serve the whole run; init() puts
 * tokens, routes, router and session back before each test, and show() then builds a fresh page in
 * the window. Tests script or hold the relay's replies, act on items found by object name, and
 * check the page's store, the router and the requests the relay saw. Routes and stored tokens have
 * to be in place before show(), because a page may start its session check as it is created.
 */
#include "AppContextOnRelay.h"
#include "account/AccountTestSupport.h"
#include "support/AsyncWait.h"
#include "support/QmlRenderer.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Account/AccountSession.h>
#include <Account/ActiveMachineStore.h>
#include <Account/MachinePickerListModel.h>
#include <Account/RelayAccountStore.h>
#include <Account/RelayBoardContent.h>
#include <Account/RelaySettings.h>
#include <App/AppContext.h>
#include <Foundation/LanguageManager.h>
#include <TaskBoard/LocalTaskFile.h>
#include <TaskBoard/MacTaskBoardStore.h>
#include <Shell/MainWindowRouter.h>

#include <RelayClientCore/EnrollmentPendingBackoff.h>
#include <RelayClientCore/EnrollmentRetryGate.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QCoroSignal>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QPointer>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Statically linked QML plugins have to be named like this to be linked in; without it the
// matching import in the QML below would not resolve.
Q_IMPORT_QML_PLUGIN(VorlixUiKitPlugin)
Q_IMPORT_QML_PLUGIN(VorlixFoundationPlugin)
Q_IMPORT_QML_PLUGIN(VorlixShellPlugin)
Q_IMPORT_QML_PLUGIN(VorlixAccountPlugin)
Q_IMPORT_QML_PLUGIN(VorlixTaskBoardPlugin)
Q_IMPORT_QML_PLUGIN(VorlixTerminalViewerPlugin)

using namespace AccountTestSupport;
using Auth = RelayAccountStore::AuthKind;
using Board = RelayBoardContent::Kind;

namespace {

// The id matches the one given to tokenFor(42) throughout, so the token and the profile describe
// the same user.
nlohmann::json user() { return {{"id", 42}, {"username", "ann"}, {"email", "ann@example.org"}}; }

} // namespace

// The sign-in page, its form and the account board page, driven like a user
// would in an offscreen window against the loopback relay; screenshots of the
// page's cards go to the test output folder.
class AccountPagesViewTest : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so the relay, declared first, outlasts the context,
    // engine, window and page that depend on it.
    RelayPeer m_relay;
    // The app's stores, as its composition root builds them.
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<QQmlEngine> m_engine;

    // Usable only between initTestCase() and cleanupTestCase(), while the context exists.
    MainWindowRouter &router() { return m_context->router; }
    AccountSession &session() { return m_context->accountSession; }
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_page;

    QQuickItem *show(const QByteArray &type, const QVariantMap &properties = {})
    {
        // The old page has to go first: find() searches the window by object name and could
        // otherwise return an item of the previous page.
        m_page.reset();
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Vorlix.Shell\nimport Vorlix.Account\n" + type + " {}\n",
                          QUrl(QStringLiteral("qrc:/account-pages-test.qml")));
        // The properties are set as part of creation, so the page's start-up code already sees
        // them, for example a prefilled user name or the create-account mode.
        std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
        if (!object) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        m_page.reset(qobject_cast<QQuickItem *>(object.release()));
        // This sets the visual parent alone. Ownership stays with m_page, which is why resetting
        // it is enough to take the page out of the window.
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(m_window->size());
        return m_page.get();
    }
    // Searches visual children too: items a Loader or a Flickable shows are
    // not always QObject children of the item they are drawn in.
    static QQuickItem *findIn(QObject *object, const QString &name)
    {
        // The first match in depth-first order wins. An object of that name that is not an item is
        // passed over, but its children are still searched.
        if (object->objectName() == name && qobject_cast<QQuickItem *>(object))
            return static_cast<QQuickItem *>(object);
        // Starts with the QObject children and then adds the visual children that are not among
        // them, so an item that is both is searched once.
        QList<QObject *> next = object->children();
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems()) {
                if (!next.contains(child))
                    next << child;
            }
        }
        for (QObject *child : next) {
            if (QQuickItem *found = findIn(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *find(const char *name) const { return findIn(m_window->contentItem(), QString::fromLatin1(name)); }
    // A visible item of that name (hidden ones of the other mode share some names).
    bool shows(const char *name) const
    {
        // isVisible() takes the parents into account, so an item in a hidden card does not count
        // as shown. An absent item gives false too: !shows() allows hidden or absent, while
        // !find() demands that the item does not exist.
        const QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // Needs a page to be showing. The result is null when the page has no such property, which
    // waitForAuth() allows for.
    RelayAccountStore *store() const { return m_page->property("store").value<RelayAccountStore *>(); }
    void click(QQuickItem *item)
    {
        // A failed check returns from this helper alone; the calling test records the failure and
        // runs on.
        QVERIFY(item);
        // The window takes positions in scene coordinates, so the item's centre is mapped there
        // first.
        const QPoint point = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, point);
    }
    void clickAt(const QPoint &point) { QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, point); }
    void type(const char *field, const QString &text)
    {
        QQuickItem *item = find(field);
        QVERIFY2(item, field);
        // Keys go to whichever item has focus, so focus is forced before typing. typeText() on its
        // own continues in the field that already has it.
        item->forceActiveFocus();
        typeText(text);
    }
    void typeText(const QString &text)
    {
        // Each character is sent as one Latin-1 key, so texts passed here have to stay within that
        // set.
        for (const QChar c : text)
            QTest::keyClick(m_window.get(), char(c.toLatin1()));
    }
    void screenshot(const QString &fileName)
    {
        const QImage image = QmlRenderer::grab(m_window.get());
        QVERIFY(!image.isNull());
        QmlRenderer::saveToTestOutput(image, fileName);
    }
    // Scripts the whole way to a signed-in page: login, the check of a stored token, device
    // enrolment and an empty task list. The status decides how enrolment ends, and a pairing mode
    // is sent only when given. Call it before any narrower route, since tests override single
    // replies afterwards.
    void scriptSignIn(const char *status, const char *pairingMode = nullptr)
    {
        m_relay.on("POST", "/api/auth/login",
                   RelayPeerReply::json(200, {{"token", tokenFor(42).toStdString()}, {"user", user()}}));
        m_relay.on("GET", "/api/auth/me", RelayPeerReply::json(200, user()));
        nlohmann::json enrol{{"status", status}, {"token", tokenFor(42, "enrolled").toStdString()}, {"requestId", "r"}};
        if (pairingMode)
            enrol["pairingMode"] = pairingMode;
        m_relay.on("POST", "/api/devices/enroll", RelayPeerReply::json(200, enrol));
        m_relay.on("GET", "/api/tasks", RelayPeerReply::json(200, {{"tasks", nlohmann::json::array()}}));
    }
    bool waitForAuth(Auth kind) const
    {
        // The store is looked up again on each poll and may be null in between, so the lambda
        // tests it before asking for its state.
        return TestWait::until([&] { return store() && store()->authKind() == kind; }, 10000);
    }
    // The page exposes the kind as a plain number, which is turned back into the enum so that
    // comparisons and failure messages can use its names.
    Board shownBoard() const { return Board(m_page->property("content").toInt()); }
    bool waitForBoard(Board content) const
    {
        return TestWait::until([&] { return shownBoard() == content; }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        useBuiltInBases();
        // The relay must be listening before the context is built, because the context is made for
        // this relay's address.
        QVERIFY(m_relay.start());
        m_context = appContextOnRelay(m_relay);
        QVERIFY(m_context);
        m_engine = std::make_unique<QQmlEngine>();
        // The engine gets the app's objects before the first page is created;
        // qmlSeesTheSharedSession() checks that the pages then share the context's session.
        m_context->provideTo(*m_engine);
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(900, 760);
        m_window->show();
        m_window->requestActivate();
        // Mouse and key events need an exposed window, so the run stops here if it does not come
        // up.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Runs before each test, so a test that failed half way leaves nothing behind for the next
    // one.
    void init()
    {
        // The page goes before the state is reset, so that it does not react to the changes below.
        m_page.reset();
        // relayDownThenUp() stops the relay and may fail before starting it again. The same port
        // is used because the context was built for it.
        if (m_relay.servers().isEmpty())
            QVERIFY(m_relay.start(m_relay.port()));
        RelayAuthTokenStore::clear();
        QFile::remove(LocalTaskFile::path());
        clearDefaults({QString::fromLatin1(EnrollmentRetryGate::defaultsKey)});
        EnrollmentPendingBackoff::shared().reset();
        session().markSignedOut();
        // Requests a former test left on hold are answered before the routes are cleared, so
        // whoever waits for them gets an end.
        for (RelayPeerExchange *held : m_relay.heldExchanges())
            held->reply(RelayPeerReply::json(503, {{"error", "gone"}}));
        m_relay.clearRoutes();
        m_relay.clearRequests();
        router().setReturnPath({});
        // Presenting the sign-in page from "devices" gives each test a known place to return to;
        // the tests that close the page expect exactly this surface.
        router().setSelectedSurface(QStringLiteral("devices"));
        router().present(QStringLiteral("sign-in"));
    }
    void cleanupTestCase()
    {
        // Taken down from the page back to the context, since each of these uses the one reset
        // after it.
        m_page.reset();
        m_window.reset();
        m_engine.reset();
        m_context.reset();
    }

    // The pages read the app's one account session, not a copy of their own.
    void qmlSeesTheSharedSession()
    {
        QVERIFY(show("RelayBoardView"));
        const int type = qmlTypeId("Vorlix.Account", 1, 0, "AccountSession");
        // Compares addresses: a second instance with the same state would not pass.
        QCOMPARE(m_engine->singletonInstance<AccountSession *>(type), &session());
    }

    // Without a stored token the main card shows at once and nothing is asked.
    void signedOutShowsTheMainCard()
    {
        QVERIFY(show("AccountSignInPage"));
        QCOMPARE(store()->authKind(), Auth::LoggedOut);
        QVERIFY(shows("mainCard"));
        // The other cards must not exist at all, which is stricter than being hidden.
        QVERIFY(!find("checkingCard") && !find("phonePairingCard"));
        QCOMPARE(find("signInTitle")->property("text").toString(), QStringLiteral("Sign in to your account"));
        QVERIFY(shows("signin-username") && shows("signin-password"));
        QVERIFY(!shows("register-email") && !shows("auth-error"));
        QVERIFY(find("appleSignIn")->isEnabled());
        // A build without Google sign-in does not offer it.
        QVERIFY(!shows("googleSignIn"));
        // With no token saved there is nothing to confirm, so opening the page must not contact
        // the relay.
        QCOMPARE(m_relay.requests().size(), 0);
        screenshot(QStringLiteral("sign-in-signed-out.png"));
    }

    // A stored token: the checking card while the relay confirms it.
    void storedTokenShowsTheCheckingCard()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        // Holding the request freezes the page in its checking state, which otherwise could pass
        // before the test looks.
        m_relay.hold("GET", "/api/auth/me");
        QVERIFY(show("AccountSignInPage"));
        QVERIFY(m_relay.waitForHeld(1));
        QVERIFY(shows("checkingCard"));
        QVERIFY(!find("mainCard"));
        screenshot(QStringLiteral("sign-in-checking.png"));
        // The relay cannot confirm it: the main card with the store's message.
        m_relay.heldExchanges().at(0)->reply(RelayPeerReply::json(500, {{"error", "down"}}));
        QVERIFY(waitForAuth(Auth::Failed));
        QVERIFY(shows("mainCard"));
        QVERIFY(shows("auth-error"));
        QCOMPARE(find("authErrorMessage")->property("text").toString(), store()->authMessage());
        screenshot(QStringLiteral("sign-in-failed.png"));
    }

    // A valid stored token of an approved device opens the account board.
    void storedSessionOpensTheAccountBoard()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        scriptSignIn("approved");
        QVERIFY(show("AccountSignInPage"));
        QVERIFY(TestWait::until([this] { return router().selectedSurface() == QStringLiteral("account-board"); }, 10000));
        // The path back is used up once sign-in ends, so a later close cannot lead to the surface
        // the page was first opened from.
        QVERIFY(router().returnPath().isEmpty());
    }

    // The user types a username and password and signs in through the form.
    void signInThroughTheForm()
    {
        scriptSignIn("approved");
        QVERIFY(show("AccountSignInPage"));
        // Both fields are empty at this point; the button is checked again after typing, so the
        // test sees it change.
        QVERIFY(!find("signin-submit")->isEnabled());
        type("signin-username", QStringLiteral("ann"));
        type("signin-password", QStringLiteral("hunter22"));
        QCOMPARE(m_page->property("password").toString(), QStringLiteral("hunter22"));
        QVERIFY(find("signin-submit")->isEnabled());
        click(find("signin-submit"));
        // The password leaves the page's state once handed to the store.
        QCOMPARE(m_page->property("password").toString(), QString());
        // The field is checked apart from the page's property, because a broken link between the
        // two could clear one and leave the text visible in the other.
        QCOMPARE(find("signin-password")->property("text").toString(), QString());
        QVERIFY(TestWait::until([this] { return router().selectedSurface() == QStringLiteral("account-board"); }, 10000));
        QVERIFY(router().returnPath().isEmpty());
        QVERIFY(session().isSignedIn());
        const auto login = m_relay.requests("POST", "/api/auth/login");
        QCOMPARE(login.size(), 1);
        QCOMPARE(login.at(0).json().value("username", std::string()), std::string("ann"));
        QCOMPARE(login.at(0).json().value("password", std::string()), std::string("hunter22"));
    }

    // While a sign-in runs: busy button, providers and mode link disabled,
    // no second sign-in; close still leaves, back where the page was opened from.
    void busyWhileSigningIn()
    {
        scriptSignIn("approved");
        m_relay.hold("POST", "/api/auth/login");
        // The flag changes the title alone here; the form below it has to work as usual.
        QVERIFY(show("AccountSignInPage", {{QStringLiteral("sessionExpired"), true}}));
        QCOMPARE(find("signInTitle")->property("text").toString(), QStringLiteral("Session expired"));
        type("signin-username", QStringLiteral("ann"));
        type("signin-password", QStringLiteral("pw"));
        // Return in the password field submits, so this covers the keyboard way while
        // signInThroughTheForm() covers the button.
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QVERIFY(m_relay.waitForHeld(1));
        QCOMPARE(store()->authKind(), Auth::Authenticating);
        QCOMPARE(find("signin-submit")->property("text").toString(), QStringLiteral("Signing in\u2026"));
        QVERIFY(!find("signin-submit")->isEnabled());
        QVERIFY(!find("appleSignIn")->isEnabled());
        QVERIFY(!find("signin-create-account-link")->isEnabled());
        // The password was cleared when it was handed over. It is filled in again so that an empty
        // field cannot be what stops the second submit; what remains is the sign-in already
        // running.
        m_page->setProperty("password", QStringLiteral("again"));
        QMetaObject::invokeMethod(m_page.get(), "submit");
        // Gives a wrongly sent second request time to reach the relay before the count is taken.
        TestWait::run(50);
        QCOMPARE(m_relay.count("POST", "/api/auth/login"), 1);
        click(find("signInClose"));
        QCOMPARE(router().selectedSurface(), QStringLiteral("devices"));
        // Closing changed the router's surface, but the test still holds the page, so its store is
        // there to receive the refusal.
        m_relay.heldExchanges().at(0)->reply(RelayPeerReply::json(401, {{"error", "invalid"}}));
        QVERIFY(waitForAuth(Auth::Failed));
    }

    // Leaving the page while a sign-in runs: the sign-in still ends, signed in,
    // and only then is the page's store gone.
    void signInOutlivesThePage()
    {
        scriptSignIn("approved");
        m_relay.hold("POST", "/api/auth/login");
        QVERIFY(show("AccountSignInPage"));
        // A QPointer turns null when the store is deleted, so the test can watch a lifetime it
        // does not own.
        QPointer<RelayAccountStore> pageStore = store();
        type("signin-username", QStringLiteral("ann"));
        type("signin-password", QStringLiteral("pw"));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QVERIFY(m_relay.waitForHeld(1));
        m_page.reset();
        // Runs the event loop so that a deferred deletion would take effect; the store must still
        // exist after it because its login is unanswered.
        TestWait::run(50);
        QVERIFY(pageStore);
        m_relay.heldExchanges().at(0)->reply(
            RelayPeerReply::json(200, {{"token", tokenFor(42).toStdString()}, {"user", user()}}));
        QVERIFY(TestWait::until([this] { return session().isSignedIn(); }, 10000));
        // Checked after the session is signed in: the store has to finish its work first and then
        // go by itself.
        QVERIFY(TestWait::until([&] { return pageStore.isNull(); }, 10000));

        // A settled store goes with its page.
        QVERIFY(show("AccountSignInPage"));
        pageStore = store();
        m_page.reset();
        QVERIFY(TestWait::until([&] { return pageStore.isNull(); }, 2000));
    }

    // Return walks username → password → sign in.
    void returnWalksTheFields()
    {
        m_relay.on("POST", "/api/auth/login", RelayPeerReply::json(401, {{"error", "invalid"}}));
        QVERIFY(show("AccountSignInPage"));
        type("signin-username", QStringLiteral("ann"));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QVERIFY(TestWait::until([this] { return find("signin-password")->hasActiveFocus(); }, 2000));
        // Return in the first field moves the focus and must not send a half-filled form.
        QCOMPARE(m_relay.count("POST", "/api/auth/login"), 0);
        // An empty password: Return does nothing and says nothing.
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        TestWait::run(50);
        QCOMPARE(store()->authKind(), Auth::LoggedOut);
        // Typed without naming a field: the focus is still in the password field, where Return had
        // put it.
        typeText(QStringLiteral("wrong"));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QVERIFY(waitForAuth(Auth::Failed));
        QCOMPARE(find("authErrorMessage")->property("text").toString(), QStringLiteral("Wrong username or password."));
        // A refused login keeps the user name, so the user has to correct the password alone.
        QCOMPARE(m_page->property("username").toString(), QStringLiteral("ann"));
        // Switching mode clears the failure and moves focus to the e-mail field.
        click(find("signin-create-account-link"));
        QCOMPARE(store()->authKind(), Auth::LoggedOut);
        QVERIFY(!shows("auth-error"));
        QVERIFY(TestWait::until([this] { return find("register-email")->hasActiveFocus(); }, 2000));
        QCOMPARE(m_page->property("username").toString(), QStringLiteral("ann"));
    }

    // The button needs both fields to be non-empty and nothing more; the last row shows that the
    // user name is not trimmed for this check.
    void signInButtonEnablement_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both empty") << "" << "" << false;
        QTest::newRow("no password") << "ann" << "" << false;
        QTest::newRow("no username") << "" << "pw" << false;
        QTest::newRow("both given") << "ann" << "pw" << true;
        QTest::newRow("spaces are a username") << "   " << "p" << true;
    }
    void signInButtonEnablement()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        // The values are set at creation instead of typed, so the rows test the enabling rule
        // apart from the key handling.
        QVERIFY(show("AccountSignInPage", {{QStringLiteral("username"), username}, {QStringLiteral("password"), password}}));
        QCOMPARE(find("signin-submit")->isEnabled(), enabled);
    }

    // Enabling and the mismatch notice are separate columns because they do not follow from each
    // other: an empty confirmation blocks the button without a notice, and two different short
    // passwords show the notice as well.
    void createAccountEnablement_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("mismatch");
        // Seven and eight characters sit on either side of the minimum length, with the other
        // fields valid, so length alone decides between these two rows.
        QTest::newRow("7 characters, equal") << "a@b.co" << "1234567" << "1234567" << false << false;
        QTest::newRow("8 characters, equal") << "a@b.co" << "12345678" << "12345678" << true << false;
        QTest::newRow("empty confirmation") << "a@b.co" << "12345678" << "" << false << false;
        QTest::newRow("different, short") << "a@b.co" << "12" << "13" << false << true;
        QTest::newRow("different, long") << "a@b.co" << "12345678" << "12345679" << false << true;
        QTest::newRow("spaces around the e-mail") << " a@b.co\t" << "12345678" << "12345678" << true << false;
        QTest::newRow("no full stop after the at sign") << "a@bco" << "12345678" << "12345678" << false << false;
        QTest::newRow("no e-mail") << "" << "12345678" << "12345678" << false << false;
        QTest::newRow("7 graphemes in 14 code units") << "a@b.co" << "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"
                                                       << "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301" << false << false;
    }
    void createAccountEnablement()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(bool, enabled);
        QFETCH(bool, mismatch);
        // Mode 1 is the create-account form, as the title checked below confirms.
        QVERIFY(show("AccountSignInPage", {{QStringLiteral("mode"), 1}, {QStringLiteral("email"), email},
                                           {QStringLiteral("password"), password},
                                           {QStringLiteral("confirmPassword"), confirm}}));
        QCOMPARE(find("signInTitle")->property("text").toString(), QStringLiteral("Create your account"));
        QVERIFY(shows("registerPasswordHint"));
        QVERIFY(shows("register-agreement"));
        QCOMPARE(find("register-submit")->isEnabled(), enabled);
        QCOMPARE(shows("register-mismatch"), mismatch);
    }

    // Account creation through the form: the e-mail as typed, passwords dropped.
    void createAccountThroughTheForm()
    {
        scriptSignIn("approved");
        m_relay.on("POST", "/api/auth/register-public",
                   RelayPeerReply::json(200, {{"token", tokenFor(42).toStdString()}, {"user", user()}}));
        QVERIFY(show("AccountSignInPage", {{QStringLiteral("mode"), 1}}));
        type("register-email", QStringLiteral(" ann@example.org"));
        QTest::keyClick(m_window.get(), Qt::Key_Return);  // on to the password, never submits
        QVERIFY(TestWait::until([this] { return find("register-password")->hasActiveFocus(); }, 2000));
        typeText(QStringLiteral("longenough"));
        // Both passwords have ten characters and differ in the last one, so one Backspace and an
        // "h" make them equal and the notice must go without a submit.
        type("register-confirm-password", QStringLiteral("longenougX"));
        QVERIFY(shows("register-mismatch"));
        screenshot(QStringLiteral("sign-in-create-account.png"));
        QTest::keyClick(m_window.get(), Qt::Key_Backspace);
        typeText(QStringLiteral("h"));
        QVERIFY(!shows("register-mismatch"));
        QVERIFY(find("register-submit")->isEnabled());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QCOMPARE(m_page->property("password").toString(), QString());
        QCOMPARE(m_page->property("confirmPassword").toString(), QString());
        QVERIFY(TestWait::until([this] { return router().selectedSurface() == QStringLiteral("account-board"); }, 10000));
        const auto registration = m_relay.requests("POST", "/api/auth/register-public");
        QCOMPARE(registration.size(), 1);
        // The relay is expected to get the address without the space typed in front of it.
        QCOMPARE(registration.at(0).json().value("email", std::string()), std::string("ann@example.org"));
    }

    // The relay wants this Mac approved by pairing: the phone-pairing card.
    void phonePairingCard()
    {
        // A pending enrolment with this pairing mode is what leads to the pairing card; the login
        // itself succeeds.
        scriptSignIn("pending", "phone_qr");
        QVERIFY(show("AccountSignInPage"));
        type("signin-username", QStringLiteral("ann"));
        type("signin-password", QStringLiteral("pw"));
        click(find("signin-submit"));
        QVERIFY(waitForAuth(Auth::NeedsPhonePairing));
        // The store's state can change before the card is built, so the card gets a wait of its
        // own.
        QVERIFY(TestWait::until([this] { return shows("phonePairingCard"); }, 2000));
        QVERIFY(!find("mainCard"));
        screenshot(QStringLiteral("sign-in-phone-pairing.png"));

        // The app's pairing shows its dialog.
        QSignalSpy asked(&m_context->pairing, &DaemonPairing::pairDialogRequested);
        click(find("enter-pairing-code"));
        QTRY_COMPARE(asked.size(), 1);
        // Asking for the dialog leaves the sign-in page where it is; signing out below is what
        // goes back to "devices".
        QCOMPARE(router().selectedSurface(), QStringLiteral("sign-in"));

        click(find("phonePairingSignOut"));
        QCOMPARE(store()->authKind(), Auth::LoggedOut);
        QCOMPARE(router().selectedSurface(), QStringLiteral("devices"));
    }

    // Opens the pairing card and follows its second way out, the QR page, by checking which
    // surface the router selects.
    void showPairingQrOpensTheQrPage()
    {
        scriptSignIn("pending", "phone_qr");
        QVERIFY(show("AccountSignInPage"));
        // Signs in through the store and waits for its task to end. The form is covered elsewhere;
        // this test is about the button on the card.
        AsyncWait::wait(store()->loginAsync(QStringLiteral("ann"), QStringLiteral("pw")));
        QVERIFY(TestWait::until([this] { return shows("show-phone-pairing-qr"); }, 2000));
        click(find("show-phone-pairing-qr"));
        QCOMPARE(router().selectedSurface(), QStringLiteral("pair-qr-admission"));
    }

    // Leaving the page: close, the backdrop and Escape go back where the page
    // was opened from (never to a surface the user did not come from), a
    // click inside the card goes nowhere.
    void leavingThePage()
    {
        QVERIFY(show("AccountSignInPage"));
        clickAt(QPoint(20, 20));  // the backdrop
        QCOMPARE(router().selectedSurface(), QStringLiteral("devices"));

        // Each way of leaving ends on "devices", so the page has to be presented again before the
        // next one is tried.
        router().present(QStringLiteral("sign-in"));
        QQuickItem *card = find("mainCard");
        // A point 30 pixels below the card's top edge, in the middle of its width: the click must
        // stay with the card and not count as one on the backdrop.
        const QPointF inside = card->mapToScene(QPointF(card->width() / 2, 30));
        clickAt(inside.toPoint());
        QCOMPARE(router().selectedSurface(), QStringLiteral("sign-in"));
        // Escape is a key event and reaches the page only if the focus is inside it.
        m_page->forceActiveFocus();
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QCOMPARE(router().selectedSurface(), QStringLiteral("devices"));

        router().present(QStringLiteral("sign-in"));
        click(find("signInClose"));
        QCOMPARE(router().selectedSurface(), QStringLiteral("devices"));
        QVERIFY(router().returnPath().isEmpty());
    }

    // A local pairing's end makes a failed store check the stored session again.
    void localPairingRechecks()
    {
        QVERIFY(show("AccountSignInPage"));
        Q_EMIT m_context->pairing.localDaemonPaired();
        QCOMPARE(store()->authKind(), Auth::LoggedOut);  // nothing to recheck without a failure

        RelayAuthTokenStore::save(tokenFor(42));
        m_relay.on("GET", "/api/auth/me", RelayPeerReply::json(500, {{"error", "down"}}));
        // A new page is needed because the first one was created before the token was saved; this
        // one finds the token and fails its check.
        QVERIFY(show("AccountSignInPage"));
        QVERIFY(waitForAuth(Auth::Failed));
        // Replaces the failing reply by a held one, so the second check stays open long enough for
        // its card to be seen.
        m_relay.hold("GET", "/api/auth/me");
        Q_EMIT m_context->pairing.localDaemonPaired();
        QVERIFY(TestWait::until([this] { return shows("checkingCard"); }, 2000));
    }

    // The main window's surfaces "sign-in" and "account-board" show these pages.
    void surfacesShowThePages()
    {
        QVERIFY(show("SurfacePage", {{QStringLiteral("surfaceID"), QStringLiteral("sign-in")}}));
        QVERIFY(TestWait::until([this] { return shows("accountSignInPage"); }, 2000));
        QVERIFY(!shows("surfaceEmptyState"));
        // Changes the surface on the living page, as opposed to showing a new one, so the swap
        // from one page to the next is what gets tested.
        m_page->setProperty("surfaceID", QStringLiteral("account-board"));
        QVERIFY(TestWait::until([this] { return shows("relayBoardView"); }, 2000));
        // The old page may outlive the change for a moment, so its removal is waited for and not
        // checked at once.
        QVERIFY(TestWait::until([this] { return !find("accountSignInPage"); }, 2000));
        QVERIFY(!shows("surfaceEmptyState"));
        // Every surface has its page now: the phone pairing page replaces the board, with no placeholder between.
        m_page->setProperty("surfaceID", QStringLiteral("pair-qr-admission"));
        QVERIFY(TestWait::until([this] { return !find("relayBoardView"); }, 2000));
        QVERIFY(!shows("surfaceEmptyState"));
    }

    // The switcher opens its menu under the label, inside the window; choosing
    // a Mac makes it the active machine.
    void machineSwitcherMenu()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        m_relay.on("GET", "/api/daemons",
                   RelayPeerReply::json(200, nlohmann::json::array({{{"id", 4}, {"machineName", "Box"}, {"connected", false}},
                                                                    {{"id", 6}, {"machineName", "Studio"}, {"connected", true}}})));
        // Fixes the starting choice, since the context is shared by the tests and the entry for
        // this Mac is expected to be the checked one.
        m_context->activeMachine.select(MachineTarget::thisMac());
        QQmlComponent component(m_engine.get());
        // The switcher sits four pixels from the right edge, so a menu wider than its label would
        // leave the window if it were lined up on the left.
        component.setData("import QtQuick\nimport Vorlix.Account\n"
                          "Item { MachineSwitcherMenu { objectName: 'switcher'; x: parent.width - width - 4; y: 10\n"
                          "  Text { text: 'Machine ▾'; font.pixelSize: 14 } } }\n",
                          QUrl(QStringLiteral("qrc:/account-pages-switcher.qml")));
        m_page.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_page, qPrintable(component.errorString()));
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(m_window->size());
        QVERIFY(m_relay.waitForRequests("GET", "/api/daemons", 1));
        QQuickItem *switcher = find("switcher");
        // Three rows are this Mac and the two machines the relay lists. Clicking earlier could
        // open a menu built from an unfinished list.
        QVERIFY(TestWait::until(
            [switcher] { return switcher->property("items").value<MachinePickerListModel *>()->count() == 3; }, 5000));

        click(switcher);
        QQuickItem *thisMac = nullptr;
        // The name ends in the machine's id, and this Mac's is -1, hence the two hyphens.
        QVERIFY(TestWait::until([&] { return (thisMac = find("machineMenuEntry--1")) && thisMac->isVisible(); }, 2000));
        QVERIFY(thisMac->property("checked").toBool());
        QQuickItem *box = find("machineMenuEntry-4");
        QVERIFY(box && !box->property("checked").toBool());
        QCOMPARE(box->property("text").toString(), QStringLiteral("Box (offline)"));
        QVERIFY(find("machineMenuRefresh"));
        // Kept inside the window, its right edge at the label's right edge.
        QObject *menu = switcher->property("openMenu").value<QObject *>();
        QVERIFY(menu);
        const QRectF window(QPointF(0, 0), QSizeF(m_window->size()));
        const QRectF placed(menu->property("x").toReal(), menu->property("y").toReal(),
                            menu->property("width").toReal(), menu->property("height").toReal());
        QVERIFY2(window.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y())
                                                          .arg(placed.width()).arg(placed.height())));
        // Half a pixel is allowed for rounding when the label's lower edge is mapped to the scene.
        QVERIFY(placed.top() >= switcher->mapToScene(QPointF(0, switcher->height())).y() - 0.5);
        screenshot(QStringLiteral("machine-switcher-menu.png"));

        click(box);
        QCOMPARE(m_context->activeMachine.target(), MachineTarget::remote(4, QStringLiteral("Box")));
        QVERIFY(TestWait::until([switcher] { return switcher->property("openMenu").value<QObject *>() == nullptr; }, 2000));
        // Puts the shared context back on this Mac, so later tests do not run against the remote
        // machine.
        m_context->activeMachine.select(MachineTarget::thisMac());
    }

    // A list the relay refused shows first in the menu, as every page words
    // the refusal, with its remedy.
    void machineSwitcherMenuShowsAFailedList()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        m_relay.on("GET", "/api/daemons", RelayPeerReply::json(401, {{"error", "unauthorized"}}));
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Vorlix.Account\n"
                          "Item { MachineSwitcherMenu { objectName: 'switcher'; x: 10; y: 10\n"
                          "  Text { text: 'Machine ▾'; font.pixelSize: 14 } } }\n",
                          QUrl(QStringLiteral("qrc:/account-pages-switcher-failed.qml")));
        m_page.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_page, qPrintable(component.errorString()));
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(m_window->size());
        QQuickItem *switcher = find("switcher");
        QObject *model = switcher->property("model").value<QObject *>();
        // The menu is opened after the load has failed, so the failure entry has to be there from
        // the start.
        QVERIFY(TestWait::until([model] { return model->property("loadState").value<LoadState>().isFailed(); }, 5000));

        click(switcher);
        QQuickItem *failed = nullptr;
        QVERIFY(TestWait::until([&] { return (failed = find("machineMenuFailed")) && failed->isVisible(); }, 2000));
        // The expected words come from the app's own resolver, so the test checks that the menu
        // agrees with it and does not pin the wording.
        const ActionableFailure expected = m_context->failureResolver.resolve(RelayFailure::refusal(QString(), 401), true);
        QCOMPARE(QmlRenderer::findItem(failed, QStringLiteral("emptyStateMessage"))->property("text").toString(),
                 expected.message);
        QCOMPARE(QmlRenderer::findItem(failed, QStringLiteral("emptyStatePrimary"))->property("text").toString(),
                 expected.actionTitle);
        // This Mac stays available although the relay's list could not be read.
        QVERIFY(find("machineMenuEntry--1"));
        // The menu is closed and its end awaited, so it does not lie over the page of the next
        // test.
        QMetaObject::invokeMethod(switcher->property("openMenu").value<QObject *>(), "close");
        QVERIFY(TestWait::until([switcher] { return switcher->property("openMenu").value<QObject *>() == nullptr; }, 2000));
    }

    // The picker list: section title, loading row, one selectable row per Mac,
    // the chosen one read as chosen in the user's language.
    void machinePicker()
    {
        QVERIFY(show("MachinePicker", {{QStringLiteral("sectionTitle"), QStringLiteral("Machines")},
                                       {QStringLiteral("isLoading"), true},
                                       {QStringLiteral("loadingLabel"), QStringLiteral("Loading…")},
                                       {QStringLiteral("accessibilityPrefix"), QStringLiteral("servers-machines")}}));
        // The title is given as "Machines" and shown in capitals.
        QCOMPARE(find("servers-machines-section")->property("text").toString(), QStringLiteral("MACHINES"));
        QVERIFY(shows("servers-machines-loading"));
        MachinePickerItem local;
        local.id = 8;
        local.title = QStringLiteral("This Mac");
        local.subtitle = QStringLiteral("studio");
        local.isLocal = true;
        local.isOnline = true;
        MachinePickerItem remote;
        remote.id = 4;
        remote.title = QStringLiteral("Box");
        remote.isOnline = false;
        MachinePickerListModel machines;
        machines.setRows({local, remote});
        m_page->setProperty("machines", QVariant::fromValue(&machines));
        m_page->setProperty("selectedId", 8);
        m_page->setProperty("hasSelection", true);
        QVERIFY(!shows("servers-machines-loading"));  // never with machines listed
        // The list makes its rows as it lays itself out.
        QVERIFY(TestWait::until([&] {
            // A list view builds rows for its visible area only. The page is given the height it
            // asks for on each poll, as that height may grow while rows are added.
            m_page->setHeight(m_page->implicitHeight());
            return find("servers-machines-pick-4") != nullptr;
        }, 5000));
        QQuickItem *row = find("servers-machines-pick-4");
        QVERIFY(row);
        QSignalSpy picked(m_page.get(), SIGNAL(picked(double)));
        // The rows hold still before the user aims (a row that just moved takes no press).
        TestWait::run(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
        click(row);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(m_page->property("selectedId").toInt(), 4);
        QVERIFY(row->property("selected").toBool());
        // Row 8 was the chosen one before the click, so this shows that the choice moved and was
        // not just added.
        QVERIFY(!find("servers-machines-pick-8")->property("selected").toBool());
        screenshot(QStringLiteral("machine-picker.png"));

        // A screen reader hears the chosen row's state in the user's language.
        LanguageManager::shared().attach(qmlEngine(m_page.get()));
        QAccessible::setActive(true);
        QAccessibleInterface *chosen = QAccessible::queryAccessibleInterface(row);
        QVERIFY(chosen);
        QCOMPARE(chosen->text(QAccessible::Description), QStringLiteral("selected"));
        // The language and the accessibility switch are global. The guard puts both back even if
        // one of the checks below returns early.
        const auto restore = qScopeGuard([] {
            LanguageManager::shared().setLanguage(QStringLiteral("en"));
            QAccessible::setActive(false);
        });
        LanguageManager::shared().setLanguage(QStringLiteral("ja"));
        const QString japanese = LanguageManager::text(QStringLiteral("macos.machine_picker.selected"));
        // If the translation were missing and fell back to English, the comparison after it would
        // prove nothing, so the two texts must differ.
        QVERIFY(japanese != QStringLiteral("selected"));
        QTRY_COMPARE_WITH_TIMEOUT(chosen->text(QAccessible::Description), japanese, 5000);
    }

    // The setup word picks the relay's script in the test below. The identity column is empty
    // where no board is shown, and the test then skips the checks that need one.
    void boardContent_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<Board>("content");
        QTest::addColumn<QString>("identity");
        QTest::newRow("no token: this Mac's board") << "none" << Board::LocalBoard << "This computer";
        QTest::newRow("token being checked") << "held" << Board::Checking << "";
        QTest::newRow("relay failing: token kept, retry offered") << "unreachable" << Board::Unreachable << "";
        // This row and the "refused" one both answer 401 and differ in the error text alone: an
        // unknown daemon token keeps the user's token, an expired one removes it.
        QTest::newRow("daemon token refused: its words, token kept, retry offered")
            << "daemonTokenRefused" << Board::Refused << "";
        QTest::newRow("signed in") << "approved" << Board::AccountBoard << "ann@example.org";
        QTest::newRow("token refused: removed, this Mac's board") << "refused" << Board::LocalBoard << "This computer";
        QTest::newRow("enrolment refused: token kept, its message") << "enrolRefused" << Board::Failed << "";
    }
    // Scripts the relay for the row, opens the board and waits for the expected kind. The checks
    // after that depend on the kind, so a new row needs its setup word handled in the chain below.
    void boardContent()
    {
        QFETCH(QString, setup);
        QFETCH(Board, content);
        QFETCH(QString, identity);
        // Starts from the board's own surface, so that reaching "sign-in" at the end can only come
        // from the click.
        router().present(QStringLiteral("account-board"));
        if (setup != QLatin1String("none"))
            RelayAuthTokenStore::save(tokenFor(42));
        if (setup == QLatin1String("held"))
            m_relay.hold("GET", "/api/auth/me");
        else if (setup == QLatin1String("unreachable"))
            m_relay.on("GET", "/api/auth/me", RelayPeerReply::json(500, {{"error", "down"}}));
        else if (setup == QLatin1String("refused"))
            m_relay.on("GET", "/api/auth/me", RelayPeerReply::json(401, {{"error", "expired"}}));
        else if (setup == QLatin1String("daemonTokenRefused"))
            m_relay.on("GET", "/api/auth/me", RelayPeerReply::json(401, {{"error", "unknown daemon token"}}));
        else if (setup == QLatin1String("approved"))
            scriptSignIn("approved");
        else if (setup == QLatin1String("enrolRefused")) {
            // The full script comes first and the refusal replaces its enrolment reply: the token
            // check still passes and the failure comes from enrolment.
            scriptSignIn("approved");
            m_relay.on("POST", "/api/devices/enroll", RelayPeerReply::json(403, {{"error", "forbidden"}}));
        }
        QVERIFY(show("RelayBoardView"));
        // Makes sure the check has really been sent; otherwise the board could be seen as checking
        // before any request left.
        if (setup == QLatin1String("held"))
            QVERIFY(m_relay.waitForHeld(1));
        // On failure the message names the kind that was shown, which a bare false would hide.
        QVERIFY2(waitForBoard(content), QMetaEnum::fromType<Board>().valueToKey(int(shownBoard())));
        if (!identity.isEmpty()) {
            QCOMPARE(find("board-account-identity")->property("text").toString(), identity);
            // The board loads its tasks first: none here.
            QTRY_VERIFY(shows("emptyBoard"));
        }
        if (content == Board::Failed || content == Board::Unreachable || content == Board::Refused)
            QCOMPARE(find("emptyStateMessage")->property("text").toString(), store()->authMessage());
        if (content == Board::Refused) {
            // What the relay said, not a network failure; the token stays and the check can run again.
            QCOMPARE(store()->authMessage(), RelayFailure::refusal(QStringLiteral("unknown daemon token"), 401).text());
            // The title must differ from the one used for a relay that cannot be reached, since
            // here the relay did answer.
            QVERIFY(find("emptyStateTitle")->property("text").toString() != QStringLiteral("Can't reach the relay"));
            QCOMPARE(RelayAuthTokenStore::read(), tokenFor(42));
            QCOMPARE(find("emptyStatePrimary")->property("text").toString(), QStringLiteral("Try Again"));
        }
        if (content == Board::Failed || content == Board::SignInPrompt) {
            // For these kinds the main button leads to the sign-in page, while a refused or
            // unreachable check offers to try again.
            click(find("emptyStatePrimary"));
            QCOMPARE(router().selectedSurface(), QStringLiteral("sign-in"));
        }
        screenshot(QStringLiteral("account-board-%1.png")
                       .arg(QString::fromLatin1(QMetaEnum::fromType<Board>().valueToKey(int(content)))));
    }

    // Started with the relay down, the stored session is neither expired nor
    // dropped: both pages say the relay cannot be reached and offer a retry,
    // which signs in once the relay is back.
    void relayDownThenUp_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("account board") << QByteArray("RelayBoardView");
        QTest::newRow("sign-in page") << QByteArray("AccountSignInPage");
    }
    // Takes the page through three stages: first check with the relay down, a retry that fails as
    // well, and a retry after the relay is back. The token has to survive both failures, as the
    // last stage signs in with it.
    void relayDownThenUp()
    {
        QFETCH(QByteArray, page);
        const bool board = page == "RelayBoardView";
        router().present(board ? QStringLiteral("account-board") : QStringLiteral("sign-in"));
        RelayAuthTokenStore::save(tokenFor(42));
        // Stopped before the page is built, so its very first check already finds no server.
        m_relay.stop();
        QVERIFY(show(page));
        QVERIFY(waitForAuth(Auth::Failed));
        QCOMPARE(store()->authMessage(), RelayAccountStore::unreachableText());
        QCOMPARE(RelayAuthTokenStore::read(), tokenFor(42));
        if (board) {
            QCOMPARE(shownBoard(), Board::Unreachable);
            QVERIFY(!find("expiredPrompt"));
            QCOMPARE(find("emptyStateTitle")->property("text").toString(), QStringLiteral("Can't reach the relay"));
            QCOMPARE(find("emptyStatePrimary")->property("text").toString(), QStringLiteral("Try Again"));
            QVERIFY(shows("emptyStateSecondary"));  // signing in stays possible
        } else {
            // The title is the ordinary one, not "Session expired": a relay that is down says
            // nothing about the token.
            QCOMPARE(find("signInTitle")->property("text").toString(), QStringLiteral("Sign in to your account"));
            QCOMPARE(find("authErrorMessage")->property("text").toString(), RelayAccountStore::unreachableText());
            QVERIFY(shows("retrySessionCheck"));
        }
        screenshot(QStringLiteral("relay-down-%1.png").arg(QString::fromLatin1(page)));

        // Still down: the retry fails the same way and keeps the token.
        click(find(board ? "emptyStatePrimary" : "retrySessionCheck"));
        // Checked without a wait, so the click itself has to start the new check.
        QCOMPARE(store()->authKind(), Auth::CheckingStoredSession);
        QVERIFY(waitForAuth(Auth::Failed));
        QCOMPARE(store()->authFailure(), RelayAccountStore::FailureKind::RelayUnreachable);
        QCOMPARE(RelayAuthTokenStore::read(), tokenFor(42));

        // Started on its old port, because the context keeps using the address it was built with.
        QVERIFY(m_relay.start(m_relay.port()));
        scriptSignIn("approved");
        click(find(board ? "emptyStatePrimary" : "retrySessionCheck"));
        if (board)
            QVERIFY(waitForBoard(Board::AccountBoard));
        else
            QVERIFY(TestWait::until([this] { return router().selectedSurface() == QStringLiteral("account-board"); },
                                    10000));
        QVERIFY(session().isSignedIn());
        // The earlier attempts never reached the stopped relay, so exactly one check is counted; a
        // second would mean a retry ran twice.
        QCOMPARE(m_relay.count("GET", "/api/auth/me"), 1);
    }

    // A token the relay refuses (401) is the one case that reads as expired.
    void refusedTokenReadsAsExpired()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        m_relay.on("GET", "/api/auth/me", RelayPeerReply::json(401, {{"error", "unauthorized"}}));
        QVERIFY(show("AccountSignInPage"));
        QVERIFY(waitForAuth(Auth::Failed));
        QCOMPARE(find("authErrorMessage")->property("text").toString(), RelayAccountStore::sessionExpiredText());
        // Asking again with a refused token cannot help, so no retry is offered, and the token is
        // gone from the store.
        QVERIFY(!shows("retrySessionCheck"));
        QVERIFY(!RelayAuthTokenStore::read());
    }

    // The board follows the account at once: the relay refusing the token
    // while the user deletes a task (the app signs out, and the banner says
    // the session expired), or a sign-out from the rail, and the board shows
    // this computer's own tasks under this computer's name; none of the
    // account's stays.
    void aSignOutShowsThisComputersBoardAtOnce_data()
    {
        QTest::addColumn<bool>("sessionEnds");
        QTest::newRow("the session ends mid-delete") << true;
        QTest::newRow("signed out from the rail") << false;
    }
    // Loads three account tasks, ends the session in one of two ways and follows the same board
    // store over to the local file. The two ways differ at the end in the notice that is left
    // behind.
    void aSignOutShowsThisComputersBoardAtOnce()
    {
        QFETCH(bool, sessionEnds);
        QVERIFY(QDir().mkpath(QFileInfo(LocalTaskFile::path()).path()));
        {
            // The inner block closes the file, so its contents are written out before the board
            // may read them.
            QFile local(LocalTaskFile::path());
            QVERIFY(local.open(QIODevice::WriteOnly));
            local.write(R"({"version":1,"tasks":[{"id":"l1","title":"Local one","status":"in_progress"}]})");
        }
        RelayAuthTokenStore::save(tokenFor(42));
        scriptSignIn("approved");
        nlohmann::json tasks = nlohmann::json::array();
        // Account ids start with "a" and the local task is "l1", so the checks after the switch
        // can tell by the first letter where a task came from.
        for (const char *id : {"a1", "a2", "a3"})
            tasks.push_back({{"id", id}, {"title", id}, {"status", "new"}});
        m_relay.on("GET", "/api/tasks", RelayPeerReply::json(200, {{"tasks", tasks}}));
        router().present(QStringLiteral("account-board"));
        QVERIFY(show("RelayBoardView"));
        QVERIFY(waitForBoard(Board::AccountBoard));
        QPointer<MacTaskBoardStore> board;
        QVERIFY(TestWait::until([&] {
            // The board sits behind a loader and appears step by step, so the way from loader to
            // view to store is walked again on each poll, with null allowed at each step.
            QQuickItem *loader = find("accountBoard");
            QObject *view = loader ? loader->property("item").value<QObject *>() : nullptr;
            board = view ? view->property("store").value<MacTaskBoardStore *>() : nullptr;
            return board && board->taskCount() == 3;
        }, 10000));

        if (sessionEnds) {
            // From here on the relay refuses each API call, so the delete is the request that
            // discovers the end of the session.
            m_relay.on("*", "/api/*", RelayPeerReply::json(401, {{"error", "unauthorized"}}));
            board->deleteTask(QStringLiteral("a2"));
        } else {
            m_context->accountSignOut.signOut();
        }
        QVERIFY(waitForBoard(Board::LocalBoard));
        QCOMPARE(find("board-account-identity")->property("text").toString(), QStringLiteral("This computer"));
        // The store has to be the same one as before: the board switches its contents and is not
        // rebuilt.
        QVERIFY(board);
        // Looked at before waiting for the local tasks, so account tasks still listed at the
        // moment of the switch would be caught.
        for (const RelayTaskItem &task : board->tasks())
            QVERIFY2(!task.id.startsWith(QLatin1Char('a')), qPrintable(task.id));
        QVERIFY(board->isLocalOnly());
        QTRY_COMPARE(board->taskCount(), 1);
        QCOMPARE(board->tasks().first().id, QStringLiteral("l1"));
        // A session that ended by itself must be explained to the user; one the user ended needs
        // no notice.
        if (sessionEnds)
            QCOMPARE(board->actionOutcome().text(), LanguageManager::text(QStringLiteral("taskboard.error.session_ended")));
        else
            QVERIFY(board->actionOutcome().isNone());
        QVERIFY(!RelayAuthTokenStore::read());
    }

    // A web sign-in's browser flow may take minutes: leaving its page keeps
    // the sign-in for that whole bound, and it ends signed in.
    void webSignInOutlivesThePage()
    {
        scriptSignIn("approved");
        QVERIFY(show("AccountSignInPage"));
        QPointer<RelayAccountStore> pageStore = store();
        // Stands for the user in the browser: the sign-in below stays suspended until this timer
        // fires, so the test decides when the flow ends.
        QTimer browser;
        browser.setSingleShot(true);
        pageStore->setAppleSignIn([&browser]() -> QCoro::Task<QString> {
            co_await qCoro(&browser, &QTimer::timeout);
            co_return tokenFor(42);
        });
        click(find("appleSignIn"));
        QCOMPARE(pageStore->authKind(), Auth::Authenticating);
        m_page.reset();
        TestWait::run(50);
        QVERIFY(pageStore);
        // The timer that bounds how long a store may live on without its page, found by its object
        // name.
        const auto *limit = pageStore->findChild<QTimer *>(QStringLiteral("releaseLimit"));
        QVERIFY(limit && limit->isActive());
        // The time left must be longer than a web sign-in may take, or the store could be released
        // while the user is still in the browser.
        QVERIFY(std::chrono::milliseconds(limit->remainingTime()) > RelayAccountStore::webSignInTimeout);

        // Fires on the next turn of the event loop, which the wait below runs; the flow then
        // returns its token with the page long gone.
        browser.start(0);
        QVERIFY(TestWait::until([this] { return session().isSignedIn(); }, 10000));
        // The stored id is the one carried by the token from the browser flow, so the session
        // belongs to that sign-in.
        QCOMPARE(AccountSession::storedUserID().value_or(0), int64_t(42));
        QVERIFY(TestWait::until([&] { return pageStore.isNull(); }, 10000));
    }
};

VORLIX_TEST_MAIN_GUI(AccountPagesViewTest)
#include "AccountPagesViewTest.moc"
