/*
 * Runs the keychain's calls (copyMatching, add, remove) over in-memory, file and combined stores,
 * and checks the status each gives and where the item ends up. A case builds its stores, hands
 * them to backendFor and may keep its own shared_ptr to one, so that it can switch that store off
 * or make it late behind the backend and then count its items. The cases that write files use
 * separate folders under the current TempHome, so an item left by one can't become a duplicate in
 * another. One case starts a child program instead, because it is about the steps before an
 * application object exists.
 */
#include <Foundation/SystemKeychain.h>

#include <Platform/FallbackSecretStore.h>
#include <Platform/FileSecretStore.h>
#include <Platform/InMemorySecretStore.h>

#include "support/TestMain.h"
#include "support/TestTime.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace IsolatedKeychain;

namespace {
// Shared by the cases here; they stay apart through separate stores and folders, not through
// separate keys.
const Query deviceQuery{QStringLiteral("com.quindarvel.vorlix-status"), QStringLiteral("device-id")};
}

class SystemKeychainTest : public QObject {
    Q_OBJECT

private slots:
    void statusCodes()
    {
        const Backend backend = SystemKeychain::backendFor(std::make_shared<InMemorySecretStore>());
        QByteArray data;
        QCOMPARE(backend.copyMatching(deviceQuery, &data), ItemNotFound);
        QCOMPARE(backend.add(deviceQuery, "id-1"), Success);
        // Adding never overwrites: the second value is refused, and the read below still gives
        // id-1.
        QCOMPARE(backend.add(deviceQuery, "id-2"), DuplicateItem);
        QCOMPARE(backend.copyMatching(deviceQuery, &data), Success);
        QCOMPARE(data, QByteArray("id-1"));
        QCOMPARE(backend.remove(deviceQuery), Success);
        QCOMPARE(backend.remove(deviceQuery), ItemNotFound);

        auto silent = std::make_shared<InMemorySecretStore>();
        // A store that can't be reached must not look like an empty one: the same lookup that gave
        // ItemNotFound above now gives InteractionNotAllowed, so a caller doesn't take an existing
        // id for a missing one.
        silent->setAvailable(false);
        const Backend unavailable = SystemKeychain::backendFor(silent);
        QCOMPARE(unavailable.copyMatching(deviceQuery, &data), InteractionNotAllowed);
        QCOMPARE(unavailable.add(deviceQuery, "x"), InteractionNotAllowed);
    }

    void withoutSecretServiceTheIdLivesInAPrivateFile()
    {
        const QString folder = TempHome::current()->path(QStringLiteral("secrets"));
        auto service = std::make_shared<InMemorySecretStore>();
        // Switched off before the add, so that the write has to go to the file store.
        service->setAvailable(false);
        auto files = std::make_shared<FileSecretStore>(folder);
        const Backend backend = SystemKeychain::backendFor(std::make_shared<FallbackSecretStore>(service, files));
        QCOMPARE(backend.add(deviceQuery, "device-A"), Success);

        const QString path = files->pathFor(deviceQuery.service, deviceQuery.account);
        QVERIFY(path.startsWith(folder + QLatin1Char('/')));
        QVERIFY(!path.contains(QStringLiteral("device-id")));  // names are digests
        // Qt's permission flags take one hex digit per class. The mask 0x0777 keeps user, group
        // and other and drops the separate owner digit (0x7000), so 0x0600 means the user may read
        // and write and nobody else may do anything.
        QCOMPARE(QFile::permissions(path) & 0x0777, QFileDevice::Permissions(0x0600));
        // The folder also needs the user's execute bit (0x0100), without which its files can't be
        // reached.
        QCOMPARE(QFile::permissions(folder) & 0x0777, QFileDevice::Permissions(0x0700));

        // A Secret Service appears later: the same id is still found, and not
        // replaced by a second one.
        service->setAvailable(true);
        QByteArray data;
        QCOMPARE(backend.copyMatching(deviceQuery, &data), Success);
        QCOMPARE(data, QByteArray("device-A"));
        QCOMPARE(backend.add(deviceQuery, "device-B"), DuplicateItem);
        // The empty service shows that device-B was refused because of the file's item, and that
        // the lookup didn't copy device-A over.
        QCOMPARE(service->itemCount(), 0);

        // A fresh store over the same folder (the next launch) reads it too.
        const Backend next = SystemKeychain::backendFor(
            std::make_shared<FallbackSecretStore>(std::make_shared<InMemorySecretStore>(), std::make_shared<FileSecretStore>(folder)));
        // The service of this backend is available but empty, so the id can only have come from
        // the file.
        QCOMPARE(next.copyMatching(deviceQuery, &data), Success);
        QCOMPARE(data, QByteArray("device-A"));
        QCOMPARE(next.remove(deviceQuery), Success);
        QVERIFY(!QFile::exists(path));
    }

    void secretServiceIsPreferredWhenItAnswers()
    {
        auto service = std::make_shared<InMemorySecretStore>();
        auto files = std::make_shared<FileSecretStore>(TempHome::current()->path(QStringLiteral("secrets-2")));
        const Backend backend = SystemKeychain::backendFor(std::make_shared<FallbackSecretStore>(service, files));
        QCOMPARE(backend.add(deviceQuery, "in-service"), Success);
        QCOMPARE(service->itemCount(), 1);
        // With the service answering, the add stops there and leaves no second copy on disk.
        QVERIFY(!QFile::exists(files->pathFor(deviceQuery.service, deviceQuery.account)));
    }

    // A service that answers late is asked again next time; meanwhile nothing
    // goes to the file and its items are not reported absent.
    void aLateServiceMovesNothingToTheFile()
    {
        auto service = std::make_shared<InMemorySecretStore>();
        auto files = std::make_shared<FileSecretStore>(TempHome::current()->path(QStringLiteral("secrets-3")));
        const Backend backend = SystemKeychain::backendFor(std::make_shared<FallbackSecretStore>(service, files));
        QCOMPARE(backend.add(deviceQuery, "in-service"), Success);

        // Late differs from unavailable: an unavailable service hands over to the file, a late one
        // ends the call with InteractionNotAllowed.
        service->setLate(true);
        QByteArray data;
        QCOMPARE(backend.copyMatching(deviceQuery, &data), InteractionNotAllowed);
        const Query other{deviceQuery.service, QStringLiteral("other")};
        // This item is stored nowhere, yet the answer isn't ItemNotFound: while the service is
        // silent nobody can say that it is absent.
        QCOMPARE(backend.copyMatching(other, &data), InteractionNotAllowed);
        QCOMPARE(backend.add(other, "late"), InteractionNotAllowed);
        QCOMPARE(backend.remove(deviceQuery), InteractionNotAllowed);
        QVERIFY(!QFile::exists(files->pathFor(other.service, other.account)));

        service->setLate(false);
        QCOMPARE(backend.copyMatching(deviceQuery, &data), Success);
        QCOMPARE(data, QByteArray("in-service"));
        QCOMPARE(backend.add(other, "on time"), Success);
        // The item from before the delay and the one added after it, both in the service.
        QCOMPARE(service->itemCount(), 2);
        QVERIFY(!QFile::exists(files->pathFor(other.service, other.account)));
    }

    // The start's steps before the application object exists (the system
    // keychain installed among them) start nothing that waits on an event
    // loop: Qt would say "QEventLoop: Cannot be used without QApplication"
    // at every start, whenever the object came late.
    void nothingWaitsOnAnEventLoopBeforeTheApplication()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Gives the child a home of its own below the temporary one, apart from the folders of the
        // other cases.
        env.insert(QStringLiteral("VORLIX_HOME"), TempHome::current()->path(QStringLiteral("early-start")));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(EARLY_START_CHILD), {});
        QVERIFY(child.waitForFinished(TestTime::ms(20000)));
        const QByteArray errors = child.readAllStandardError();
        // Checked before the exit code, which means something only if the child ended normally and
        // didn't crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(!errors.contains("QEventLoop"), errors.constData());
    }

    void fallbackFolderIsUnderTheUsersDataFolder()
    {
        // The path is spelled out because a changed folder would leave items that are already
        // stored there unfound.
        QCOMPARE(SystemKeychain::fallbackFolder(), TempHome::current()->path(QStringLiteral("xdg/data/VorlixDesktop/keychain")));
    }
};

VORLIX_TEST_MAIN_CORE(SystemKeychainTest)
#include "SystemKeychainTest.moc"
