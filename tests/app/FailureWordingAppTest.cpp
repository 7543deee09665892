// One relay refusal reads the same on every page that meets it, in the app's
// own composition on the relay peer: each page's list (or the sign-in) is
// refused (401, 429 with a reason, 500) and the page shows the one wording of
// that refusal. A failure already on screen follows a switch of the app's
// language.

#include "inbox/InboxAccount.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"

#include <Foundation/RelayFailure.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayError.h>
#include <relay/RelayMacsPeer.h>

#include <nlohmann/json.hpp>

#include <QQuickItem>
#include <QTest>

#include <algorithm>

namespace {

struct Refusal {
    int status;
    QString message;
    std::optional<QString> reason;
};

const QList<Refusal> &refusals()
{
    static const QList<Refusal> all{
        {401, QStringLiteral("unauthorized"), std::nullopt},
        {429, QStringLiteral("rate_limited"), QStringLiteral("too_many_requests")},
        {500, QStringLiteral("relay overloaded"), std::nullopt},
    };
    return all;
}

RelayPeerReply replyFor(const Refusal &refusal)
{
    nlohmann::json body{{"error", refusal.message.toStdString()}};
    if (refusal.reason)
        body["reason"] = refusal.reason->toStdString();
    return RelayPeerReply::json(refusal.status, body);
}

// The one wording of the refusal, in the language now.
QString wording(const Refusal &refusal)
{
    return RelayFailure::from(std::make_exception_ptr(RelayError(refusal.status, refusal.message, refusal.reason))).text();
}

} // namespace

class FailureWordingAppTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<RelayMacsPeer> m_macs;

    static bool holdsText(QQuickItem *root, const QString &text)
    {
        if (!root || !root->isVisible() || root->opacity() == 0.0)
            return false;
        if (root->property("text").toString() == text)
            return true;
        const QList<QQuickItem *> children = root->childItems();
        return std::any_of(children.begin(), children.end(), [&](QQuickItem *child) { return holdsText(child, text); });
    }
    bool shows(const QString &text) const { return holdsText(m_app->window()->contentItem(), text); }
    // What the relay was asked, for a failing check's message.
    // The page's own store, found by its type among the page's properties.
    static QObject *storeIn(QQuickItem *root, const char *className)
    {
        if (!root)
            return nullptr;
        if (auto *store = root->property("store").value<QObject *>(); store && store->inherits(className))
            return store;
        for (QQuickItem *child : root->childItems()) {
            if (QObject *store = storeIn(child, className))
                return store;
        }
        return nullptr;
    }
    QObject *pageStore(const char *className) const { return storeIn(m_app->window()->contentItem(), className); }
    QString asked(const QString &expected) const
    {
        QStringList lines{expected};
        for (const RelayPeerRequest &request : m_app->relay().requests())
            lines << QString::fromLatin1(request.method + ' ' + request.encodedPath);
        return lines.join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void init()
    {
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        AppFixture::Options options;
        options.startDaemon = false;
        options.relay = true;
        const QString token = InboxAccount::signIn();
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
        // Local Servers lists one other computer, whose ports are what it asks for.
        m_macs = std::make_unique<RelayMacsPeer>(m_app->relay());
        m_macs->setBearerToken(token.toUtf8());
        m_macs->putMac({{"id", 9}, {"machineName", "Office"}, {"connected", true}});
        m_app->relay().on("POST", "/api/devices/enroll",
                          RelayPeerReply::json(200, {{"status", "approved"},
                                                     {"token", InboxAccount::token(7, QStringLiteral("enrolled")).toStdString()},
                                                     {"requestId", "r"}}));
        m_app->relay().on("GET", "/api/auth/me",
                          RelayPeerReply::json(200, {{"id", 7}, {"username", "ann"}, {"email", "ann@example.org"}}));
    }
    void cleanup()
    {
        m_macs.reset();
        m_app.reset();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }

    void aRefusalReadsTheSameOnEveryPage_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QByteArrayList>("paths");
        QTest::addColumn<int>("refusal");
        const struct {
            const char *surface;
            QByteArrayList paths;
            // The refusals the page shows as such: the board and the Inbox
            // sign the account out on a 401, Local Servers asks to sign in, a
            // wrong password is its own sentence; the Agent Team keeps the
            // text of a refusal no rule explains to itself.
            QList<int> shown;
        } pages[] = {
            {"account-board", {"/api/tasks*"}, {429, 500}},
            {"settings", {"/api/routing-config*"}, {401, 429, 500}},
            {"local-servers", {"/api/daemons/*"}, {429, 500}},
            {"inbox", {"/api/inbox/threads*", "/api/notifications*"}, {429, 500}},
            {"crew-control", {"/api/sessions*"}, {401, 429}},
            {"sign-in", {"/api/auth/login*"}, {429, 500}},
        };
        for (const auto &page : pages) {
            for (int i = 0; i < refusals().size(); ++i) {
                if (!page.shown.contains(refusals().at(i).status))
                    continue;
                QTest::addRow("%s %d", page.surface, refusals().at(i).status) << QString::fromLatin1(page.surface)
                                                                               << page.paths << i;
            }
        }
    }
    void aRefusalReadsTheSameOnEveryPage()
    {
        QFETCH(QString, surface);
        QFETCH(QByteArrayList, paths);
        QFETCH(int, refusal);
        const Refusal &refused = refusals().at(refusal);
        for (const QByteArray &path : paths)
            m_app->relay().on("*", path, replyFor(refused));
        if (surface == QLatin1String("settings"))
            m_app->context().router.setSettingsTab(QStringLiteral("agents"));
        // The Agent Team asks the relay for the other computer's roster.
        if (surface == QLatin1String("crew-control"))
            m_app->context().activeMachine.selectRemote(9, QStringLiteral("Office"));
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(surface);
        if (surface == QLatin1String("sign-in")) {
            QObject *store = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((store = pageStore("RelayAccountStore")), 10000);
            QMetaObject::invokeMethod(store, "login", Q_ARG(QString, QStringLiteral("ann")),
                                      Q_ARG(QString, QStringLiteral("secret")));
        }
        const QString english = wording(refused);
        QVERIFY(!english.isEmpty());
        QTRY_VERIFY2_WITH_TIMEOUT(shows(english), qPrintable(asked(english)), 20000);

        // Shown already, it follows the language.
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = wording(refused);
        if (refused.status != 500)
            QVERIFY(german != english);
        QTRY_VERIFY2_WITH_TIMEOUT(shows(german), qPrintable(german), 5000);
    }
};

VORLIX_TEST_MAIN_APP(FailureWordingAppTest)
#include "FailureWordingAppTest.moc"
