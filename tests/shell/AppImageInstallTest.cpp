#include "support/AsyncWait.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Shell/AppImageInstall.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The move to ~/Applications: a verified copy made off the GUI thread, and
// the original removed only after it.
class AppImageInstallTest : public QObject {
    Q_OBJECT

    QString m_downloads;
    QString m_destination;

    static QByteArray randomBytes(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator(42);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        return bytes;
    }
    static bool writeFile(const QString &path, const QByteArray &contents)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // How many descriptors of this process refer to the file.
    static int openDescriptors(const QString &path)
    {
        int count = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget() == path)
                ++count;
        }
        return count;
    }

private Q_SLOTS:
    void init()
    {
        TempHome *home = TempHome::current();
        m_downloads = home->home() + QStringLiteral("/Downloads");
        QDir(m_downloads).removeRecursively();
        QDir(home->home() + QStringLiteral("/Applications")).removeRecursively();
        QVERIFY(QDir().mkpath(m_downloads));
        m_destination = home->home() + QStringLiteral("/Applications/VorlixDesktop.AppImage");
    }

    void installsAVerifiedCopyThenRemovesTheOriginal()
    {
        const QString source = m_downloads + QStringLiteral("/VorlixDesktop.AppImage");
        const QByteArray contents = randomBytes(3 * 1024 * 1024 + 12);
        QVERIFY(writeFile(source, contents));
        QObject receiver;
        QList<QPair<qint64, qint64>> progress;
        const AppImageInstall::Result result = AsyncWait::wait(AppImageInstall::run(
            source, m_destination, &receiver, [&](qint64 done, qint64 total) { progress.append({done, total}); }));
        QVERIFY2(result.installed, qPrintable(result.error));
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(readFile(m_destination), contents);
        QVERIFY(QFileInfo(m_destination).isExecutable());
        QVERIFY(!QFile::exists(source));
        // Progress arrives on the GUI thread, in order, up to the whole file.
        QTRY_VERIFY(!progress.isEmpty() && progress.last().first == contents.size());
        QCOMPARE(progress.last().second, qint64(contents.size()));
        QVERIFY(progress.size() >= 3);
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress.at(i).first > progress.at(i - 1).first);
    }

    // What cannot be installed leaves the original where it is.
    void failuresKeepTheOriginal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing source") << QStringLiteral("missing");
        QTest::newRow("destination folder is a file") << QStringLiteral("blocked");
    }
    void failuresKeepTheOriginal()
    {
        QFETCH(QString, kind);
        const QString source = m_downloads + QStringLiteral("/VorlixDesktop.AppImage");
        const QByteArray contents = randomBytes(4096);
        if (kind != QLatin1String("missing"))
            QVERIFY(writeFile(source, contents));
        if (kind == QLatin1String("blocked"))
            QVERIFY(writeFile(QFileInfo(m_destination).absolutePath(), "not a folder"));
        const AppImageInstall::Result result = AppImageInstall::copyVerified(source, m_destination);
        QVERIFY(!result.installed);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(!QFileInfo(m_destination).isFile());
        if (kind != QLatin1String("missing"))
            QCOMPARE(readFile(source), contents);
        QFile::remove(QFileInfo(m_destination).absolutePath());
    }

    // The copy runs on a worker: the source here is a pipe that only this
    // (GUI) thread fills, after the install has been started, and closes once
    // the install has reported all of it.
    void copiesOffTheGuiThread()
    {
        const QString source = m_downloads + QStringLiteral("/VorlixDesktop.AppImage");
        QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
        // Held open for writing, so the worker's open does not wait for a writer.
        const int writer = ::open(QFile::encodeName(source).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        const QByteArray contents = randomBytes(32 * 1024);  // within a pipe's buffer
        std::atomic<bool> written{false};
        const auto fill = [&](bool close) {
            if (written.exchange(true))
                return;
            QCOMPARE(::write(writer, contents.constData(), size_t(contents.size())), ssize_t(contents.size()));
            if (close)
                ::close(writer);
        };
        // Should the install block this thread, the pipe is filled and closed
        // from elsewhere after a while, so the test fails instead of hanging.
        std::jthread rescue([&] {
            for (int i = 0; i < 100 && !written.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            fill(true);
        });
        QObject receiver;
        QCoro::Task<AppImageInstall::Result> install = AppImageInstall::run(source, m_destination, &receiver, {});
        const bool returnedBeforeTheData = !written.load();
        fill(false);
        if (returnedBeforeTheData) {
            // Once the worker has the pipe open, closing this end ends its read.
            const bool opened = TestWait::until([&] { return openDescriptors(source) >= 2; }, 10000);
            ::close(writer);
            if (!opened)
                qWarning("the install never opened its source");
        }
        const AppImageInstall::Result result = AsyncWait::wait(std::move(install));
        rescue.join();
        QVERIFY(returnedBeforeTheData);
        QVERIFY2(result.installed, qPrintable(result.error));
        QCOMPARE(readFile(m_destination), contents);
    }
};

VORLIX_TEST_MAIN_CORE(AppImageInstallTest)
#include "AppImageInstallTest.moc"
