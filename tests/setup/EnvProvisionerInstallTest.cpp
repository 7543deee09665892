// The environment installer against a loopback download of its script, in
// the test's temporary home: a script whose digest is not the pinned one is
// refused and nothing is staged; a verified script runs with its step lines
// driving the progress, and a failing one keeps its last line in the log; a
// staged script changed after its check (its bytes, its folder let open to
// others, or swapped for a link) is refused and never runs.

#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Platform/ProcessRunner.h>
#include <Setup/EnvProvisionerManager.h>
#include <Setup/InstallerStaging.h>
#include <relay/RelayPeer.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

using Phase = EnvProvisionerManager::Phase;

namespace {

// A stand-in installer: announces the first step, leaves a mark that it ran,
// then prints `tail` (without a newline) and exits with `status`.
QByteArray script(const QString &mark, const QByteArray &tail, int status)
{
    return "#!/usr/bin/env bash\n"
           "main() {\n"
           "  echo \"==> Step 1/5: tmux + TPM\"\n"
           "  echo ran > '" + QFile::encodeName(mark) + "'\n"
           "  printf '%s' '" + tail + "'\n"
           "  exit " + QByteArray::number(status) + "\n"
           "}\n"
           "main \"$@\"\n";
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

class EnvProvisionerInstallTest : public QObject {
    Q_OBJECT

    SystemProcessRunner m_runner;
    RelayPeer m_server;
    QString m_mark;
    QString m_stage;

    std::unique_ptr<EnvProvisionerManager> manager(const QByteArray &served, const QByteArray &pinned)
    {
        m_server.clearRoutes();
        m_server.on("GET", "/kestrine/install.sh", RelayPeerReply::bytes(200, served));
        EnvProvisionerManager::Dependencies deps{
            QUrl(m_server.baseUrl().toString() + QStringLiteral("/kestrine/install.sh")),
            sha256(pinned),
            QStringLiteral("0123456789abcdef0123456789abcdef01234567"),
            QStringLiteral("v1.2.0"),
            QStringLiteral("https://example.invalid/kestrine"),
            InstallerStaging(m_stage, QStringLiteral("kestrine-install-verified-0123456789.sh")),
            nullptr,
            [] { return DetectedComponents{}; },
            [] { return true; }};
        return std::make_unique<EnvProvisionerManager>(m_runner, std::move(deps));
    }

    static bool settle(EnvProvisionerManager &installer)
    {
        return TestWait::until([&] {
            return installer.phase() != Phase::Verifying && installer.phase() != Phase::Running;
        }, 30000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_mark = TempHome::current()->path(QStringLiteral("installer-ran"));
        m_stage = TempHome::current()->path(QStringLiteral("runtime/vorlix-installer"));
    }
    void init()
    {
        QFile::remove(m_mark);
        QDir(m_stage).removeRecursively();
    }

    // The app carries its installer: the build's own dependencies check the
    // shipped script against its digest and stage it, with no download (the
    // address here serves nothing).
    void theShippedScriptIsStagedWithoutADownload()
    {
        m_server.clearRoutes();
        EnvProvisionerManager::Dependencies deps = EnvProvisionerManager::Dependencies::standard();
        deps.installerUrl = QUrl(m_server.baseUrl().toString() + QStringLiteral("/kestrine/install.sh"));
        deps.staging = InstallerStaging(m_stage, QStringLiteral("kestrine-install-verified-0123456789.sh"));
        deps.cacheDefaults = nullptr;
        deps.detect = [] { return DetectedComponents{}; };
        deps.mayInstall = [] { return true; };
        EnvProvisionerManager installer(m_runner, std::move(deps));
        installer.startVerification(true);
        QVERIFY(settle(installer));
        QCOMPARE(installer.phase(), Phase::Confirming);
        QFile staged(m_stage + QStringLiteral("/kestrine-install-verified-0123456789.sh"));
        QFile source(qEnvironmentVariable("VORLIX_SOURCE_DIR")
                     + QStringLiteral("/VorlixDesktop/Setup/installer/kestrine-install.sh"));
        QVERIFY(staged.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        QCOMPARE(staged.readAll(), source.readAll());
    }

    // The prompt's step installs the font it names, with each package manager.
    void theFontStepInstallsTheFontItNames_data()
    {
        QTest::addColumn<QString>("manager");
        for (const char *manager : {"apt-get", "dnf", "pacman", "zypper", "apk"})
            QTest::newRow(manager) << QString::fromLatin1(manager);
    }
    void theFontStepInstallsTheFontItNames()
    {
        QFETCH(QString, manager);
        QFile shipped(QStringLiteral(":/vorlix/setup/kestrine-install.sh"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QByteArray text = shipped.readAll();
        QVERIFY(text.contains("echo \"==> Step 2/5: Starship prompt + emoji font\""));
        // The script's functions without its last line, which runs it.
        text.truncate(text.lastIndexOf("\nmain "));
        QProcess bash;
        bash.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QString::fromUtf8(text) + QStringLiteral("\nfont_package \"$1\""),
                                                 QStringLiteral("kestrine"), manager});
        QVERIFY(bash.waitForFinished(30000));
        const QString package = QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
        QVERIFY2(package.contains(QLatin1String("emoji")), qPrintable(package));
    }

    void aScriptThatIsNotThePinnedOneIsRefused()
    {
        const QByteArray good = script(m_mark, "done", 0);
        auto installer = manager(script(m_mark, "something else", 0), good);
        installer->startVerification(true);
        QVERIFY(settle(*installer));
        QCOMPARE(installer->phase(), Phase::VerificationFailed);
        QVERIFY(installer->failureMessage().contains(QStringLiteral("Checksum mismatch")));
        QVERIFY(!QFileInfo::exists(m_stage + QStringLiteral("/kestrine-install-verified-0123456789.sh")));
    }

    void theVerifiedScriptRuns_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Phase>("phase");
        QTest::newRow("success") << 0 << Phase::Done;
        QTest::newRow("a failing step") << 100 << Phase::Failed;
    }
    void theVerifiedScriptRuns()
    {
        QFETCH(int, status);
        QFETCH(Phase, phase);
        const QByteArray bytes = script(m_mark, "E: Unable to locate package tmux", status);
        auto installer = manager(bytes, bytes);
        installer->startVerification(true);
        QVERIFY(settle(*installer));
        QCOMPARE(installer->phase(), Phase::Confirming);
        // Staged privately.
        QCOMPARE(QFileInfo(m_stage).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());

        installer->runInstall();
        QVERIFY(settle(*installer));
        QCOMPARE(installer->phase(), phase);
        QVERIFY(QFileInfo::exists(m_mark));
        // The step line was read, and the last line (with no newline after it) kept.
        QVERIFY(installer->log().contains(QStringLiteral("==> Step 1/5: tmux + TPM")));
        QCOMPARE(installer->log().constLast(), QStringLiteral("E: Unable to locate package tmux"));
        if (status != 0)
            QVERIFY(installer->failureMessage().contains(QString::number(status)));
    }

    void aStagedScriptChangedAfterItsCheckNeverRuns_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("its bytes") << "bytes";
        QTest::newRow("its folder let open to others") << "folder";
        QTest::newRow("swapped for a link") << "link";
    }
    void aStagedScriptChangedAfterItsCheckNeverRuns()
    {
        QFETCH(QString, change);
        const QByteArray bytes = script(m_mark + QStringLiteral("-verified"), "done", 0);
        auto installer = manager(bytes, bytes);
        installer->startVerification(true);
        QVERIFY(settle(*installer));
        QCOMPARE(installer->phase(), Phase::Confirming);

        const QString staged = m_stage + QStringLiteral("/kestrine-install-verified-0123456789.sh");
        const QByteArray evil = script(m_mark, "done", 0);
        if (change == QLatin1String("bytes")) {
            QFile file(staged);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(evil);
        } else if (change == QLatin1String("folder")) {
            QVERIFY(::chmod(QFile::encodeName(m_stage).constData(), 0777) == 0);
        } else {
            // The link leads to a private script of this user with the
            // verified bytes: only the refusal to follow a link stops it.
            const QString other = TempHome::current()->path(QStringLiteral("other.sh"));
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(QFile::remove(staged));
            QVERIFY(QFile::link(other, staged));
        }

        installer->runInstall();
        QVERIFY(settle(*installer));
        QCOMPARE(installer->phase(), Phase::Failed);
        QVERIFY2(installer->failureMessage().contains(QStringLiteral("not the one that was verified")),
                 qPrintable(installer->failureMessage()));
        QVERIFY(!QFileInfo::exists(m_mark));
        QVERIFY(!QFileInfo::exists(m_mark + QStringLiteral("-verified")));
    }
};

VORLIX_TEST_MAIN_CORE(EnvProvisionerInstallTest)
#include "EnvProvisionerInstallTest.moc"
