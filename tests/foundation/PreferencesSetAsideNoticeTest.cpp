#include "support/PrivateBus.h"
#include "support/RecordingNotificationServer.h"
#include "support/TestMain.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/PreferencesSetAsideNotice.h>
#include <Platform/FreedesktopNotificationCenter.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>

// The notice that the preferences file was found damaged and set aside,
// through a desktop notification server on a private bus: told when the
// store set the file aside as it opened, naming where it went; not again
// once the file is whole.
class PreferencesSetAsideNoticeTest : public QObject {
    Q_OBJECT

    PrivateBus m_bus;

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        if (!m_bus.start(&why))
            QSKIP(qPrintable(why));
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }

    void toldOnceWhereTheDamagedFileWent()
    {
        RecordingNotificationServer server;
        QString why;
        QVERIFY2(server.registerOn(m_bus.address(), &why), qPrintable(why));
        FreedesktopNotificationCenter center(QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("app")));

        const QString path = TempHome::current()->path(QStringLiteral("config/VorlixDesktop/preferences.ini"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[General]\nrelay=china\n") + QByteArray(4096, '\0'));
        file.close();

        const UserDefaults damaged(path);
        QVERIFY(PreferencesSetAsideNotice::post(damaged, &center));
        QTRY_COMPARE(server.notified().size(), 1);
        const auto &notice = server.notified().constFirst();
        QCOMPARE(notice.summary, QStringLiteral("Your preferences were repaired"));
        QVERIFY2(notice.body.contains(damaged.setAsideFile()), qPrintable(notice.body));

        const UserDefaults whole(path);
        QVERIFY(!PreferencesSetAsideNotice::post(whole, &center));
        QTest::qWait(200);
        QCOMPARE(server.notified().size(), 1);
    }
};

VORLIX_TEST_MAIN_CORE(PreferencesSetAsideNoticeTest)
#include "PreferencesSetAsideNoticeTest.moc"
