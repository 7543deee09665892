// Files agents sent, opened through the Inbox store as the app makes it,
// against the relay peer: a hostile name lands as a plain name inside the
// private folder and, being a launcher, is shown in the file manager instead
// of being opened; a harmless file is opened; an expired one says so; one
// open at a time; and notification read marks the relay refuses are undone
// and said.

#include "InboxAccount.h"
#include "InboxRecords.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/TestWait.h"

#include <Foundation/LanguageManager.h>
#include <Inbox/InboxStore.h>
#include <relay/RelayInboxPeer.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using nlohmann::json;

namespace {

// `token` is what ties a notification to the content given to putFile(); `name` serves as both
// title and file name.
json fileNotification(const std::string &id, const std::string &token, const std::string &name, bool read = false)
{
    return {{"id", id},           {"title", name}, {"kind", "file"}, {"createdAtMs", 1700000000000},
            {"read", read},
            {"payload", {{"token", token}, {"filename", name}, {"size", 12}, {"mimeType", "text/plain"}}}};
}

} // namespace

class InboxFilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<RelayInboxPeer> m_inbox;
    std::unique_ptr<QObject> m_page;
    // Not deleted by this class; init() sets it anew for each test.
    InboxStore *m_store = nullptr;

    // Asks for the list and runs the event loop until it is loaded; false means the wait ran out.
    // Call it after setNotifications() and before opening by id, since the store finds files in
    // the loaded list.
    bool loadNotifications()
    {
        m_store->threads()->refreshNotifications();
        return TestWait::until([&] { return m_store->threads()->notificationsState().kind() == LoadState::Kind::Loaded; });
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
        m_inbox = std::make_unique<RelayInboxPeer>(m_app->relay());
        // The peer expects the very token that signing in produced, so the store's requests are
        // accepted.
        m_inbox->setBearerToken(InboxAccount::signIn().toUtf8());
        m_page = std::make_unique<QObject>();
        // Made last, when the relay runs and the account is signed in.
        m_store = m_app->context().inboxPages.createStore(m_page.get());
    }
    void cleanup()
    {
        m_page.reset();
        m_inbox.reset();
        m_app.reset();
    }

    void aHostileLauncherLandsSafelyAndIsNotOpened()
    {
        // The notification names a plain "x.desktop"; the steps upwards are in its token and in
        // the Content-Disposition header of the download.
        m_inbox->setNotifications(json::array({fileNotification("f1", "../tok", "x.desktop")}));
        m_inbox->putFile(QStringLiteral("../tok"), "[Desktop Entry]\nExec=sh -c 'rm -rf ~'\n", "application/x-desktop",
                         QByteArray(R"(attachment; filename="../../x.desktop")"));
        QVERIFY(loadNotifications());
        m_store->threads()->openFileById(QStringLiteral("f1"));
        // Set before openFileById() returns, so the row can show at once that it is busy.
        QCOMPARE(m_store->threads()->openingFileId(), std::optional<QString>(QStringLiteral("f1")));
        // An empty id marks the end of the attempt; the results below are settled only then.
        QTRY_VERIFY(!m_store->threads()->openingFileId());
        QVERIFY(m_store->threads()->fileOpenOutcome().isNone());
        const QString folder = m_app->context().inboxPages.downloads().folder();
        // Being shown in the file manager is the whole outcome: the path is inside the private
        // folder, and the list of opened files stays empty.
        QCOMPARE(m_app->fileManager().revealed(), (QStringList{folder + QStringLiteral("/tok/x.desktop")}));
        QVERIFY(m_app->files().opened().isEmpty());
        QVERIFY(!(QFileInfo(folder + QStringLiteral("/tok/x.desktop")).permissions() & QFileDevice::ExeOwner));
        // Opening it marked it read.
        QCOMPARE(m_inbox->notificationReads(), (QStringList{"f1"}));
    }

    void aHarmlessFileOpensUnderItsNotificationName()
    {
        m_inbox->setNotifications(json::array({fileNotification("f2", "t2", "notes.txt")}));
        // No Content-Disposition: the notification's own name keeps the type.
        m_inbox->putFile(QStringLiteral("t2"), "hello notes\n", "text/plain", std::nullopt);
        QVERIFY(loadNotifications());
        m_store->threads()->openFileById(QStringLiteral("f2"));
        QTRY_COMPARE(m_app->files().opened().size(), 1);
        // The folder comes from the token "t2", the file name from the notification.
        QCOMPARE(m_app->files().opened().constFirst(),
                 m_app->context().inboxPages.downloads().folder() + QStringLiteral("/t2/notes.txt"));
        QVERIFY(m_app->fileManager().revealed().isEmpty());
    }

    void anExpiredFileSaysSoAndOneOpensAtATime()
    {
        // No content is put for "missing", so the relay has nothing to give.
        m_inbox->setNotifications(json::array({fileNotification("gone", "missing", "a.txt"),
                                               fileNotification("f3", "t3", "b.txt")}));
        QVERIFY(loadNotifications());
        m_store->threads()->openFileById(QStringLiteral("gone"));
        m_store->threads()->openFileById(QStringLiteral("f3"));  // dropped while the first one loads
        QTRY_VERIFY(!m_store->threads()->openingFileId());
        QCOMPARE(m_store->threads()->fileOpenOutcome().text(), QStringLiteral("This file has expired (files are kept 7 days)."));
        // Shown already, it is announced again and worded in the new language.
        QSignalSpy announced(m_store->threads(), &InboxThreadsStore::fileOpenOutcomeChanged);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        // Read while German is set and compared after English is back, so a failed comparison
        // cannot leave the shared language changed.
        const QString german = m_store->threads()->fileOpenOutcome().text();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(german, QStringLiteral("Diese Datei ist abgelaufen (Dateien werden 7 Tage aufbewahrt)."));
        QVERIFY(!announced.isEmpty());
        // The dropped "f3" was not queued: no request for it reached the relay.
        QCOMPARE(m_inbox->fileRequests(), (QStringList{"missing"}));
        // Both files began unread, and neither counts as unread now, the dropped one included.
        QCOMPARE(m_store->threads()->unreadFileCount(), 0);
    }

    void aRefusedReadMarkIsUndoneAndSaid()
    {
        // "n1" has no read field and counts as unread, "n2" is read: one unread in total.
        m_inbox->setNotifications(json::array({{{"id", "n1"}, {"title", "Done"}, {"createdAtMs", 2}},
                                               {{"id", "n2"}, {"title", "Build"}, {"createdAtMs", 1}, {"read", true}}}));
        QVERIFY(loadNotifications());
        QCOMPARE(m_store->threads()->unreadNotifCount(), 1);
        // Scripts a single refusal; the later mark gets the peer's normal answer.
        m_inbox->scriptNext(RelayInboxPeer::Route::NotificationRead, {RelayPeerReply::json(500, {{"error", "nope"}})});
        m_store->threads()->markAllNotificationsRead();
        // The count falls at once, before the relay has answered; the refusal then brings it back
        // to 1.
        QCOMPARE(m_store->threads()->unreadNotifCount(), 0);
        QTRY_COMPARE(m_store->threads()->unreadNotifCount(), 1);
        // The relay's own words reach the user, through the store's action outcome.
        QVERIFY(m_store->actionOutcome().text().contains(QStringLiteral("nope")));
        // Accepted, it stays read.
        m_store->threads()->markNotificationRead(QStringLiteral("n1"));
        // The refused attempt is in this list as well, so the accepted one makes two.
        QTRY_COMPARE(m_inbox->notificationReads().size(), 2);
        // Leaves time for a late undo, which would raise the count again.
        TestWait::run(100);
        QCOMPARE(m_store->threads()->unreadNotifCount(), 0);
    }
};

VORLIX_TEST_MAIN_APP(InboxFilesTest)
#include "InboxFilesTest.moc"
