/*
 * Runs whole provisioning passes over a scratch home and checks what they leave there: the
 * installed bytes and signature, the supervised process, the log and the returned outcome.
 * initTestCase builds the key-bound effects once, init gives each function a new home and log and
 * a freshly signed embedded build, and cleanup stops a daemon still running. A function then
 * changes the embedded file, mostly through writeEmbedded, which signs it again, and calls pass().
 * The effects, the embedded file and m_rejectCopy are shared by the functions, so init has to put
 * them back.
 */
#include "support/TestMain.h"
#include "support/TestSigningKey.h"

#include <Supervision/ProvisionLog.h>
#include <Supervision/ProvisioningPass.h>

#include <DaemonProvisionCore/DaemonRestart.h>
#include <DaemonProvisionCore/ReleaseSignature.h>
#include <Platform/ProcessRunner.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Kind = ProvisionWorkOutcome::Kind;
using Failure = DaemonProvision::Failure;

// Provisioning passes in a scratch home of their own per test function,
// against the real reference daemon signed with a test key.
class ProvisioningPassTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void refusesTheRealHome();
    void installsKeepsRollsBackAndReplaces();
    void untrustedEmbeddedIsRefused();
    void failedTransactionRestoresThePrevious_data();
    void failedTransactionRestoresThePrevious();
    void restartScriptIsCreatedAfreshForTheUserAlone();
    void rejectedCopyRestoresThePrevious_data();
    void rejectedCopyRestoresThePrevious();
    void replacesAStoppedDaemon();
    void buildTreeDaemonIsSigned();

private:
    // A file that can't be opened and an empty one both give empty bytes, so initTestCase checks
    // m_original for emptiness itself.
    QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeEmbedded(const QByteArray &bytes)
    {
        QFile f(m_embedded);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
        // Signing gets the path and not the open file, so the bytes have to be on disk by then.
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(m_key.signFile(m_embedded));
    }
    // A stand-in for a newer build: answers --version and renders the given
    // restart transaction (arguments: $4 the daemon, $6 the backup).
    void writeEmbeddedRenderer(const QByteArray &transactionBody)
    {
        // The body is shell code that prints shell code. For the restart command the outer script
        // prints a shebang and a marker line, then the body's printf adds the rest of the
        // transaction, with %q quoting the paths. Commands other than the two known ones exit 1.
        writeEmbedded(QByteArray(R"SH(#!/bin/bash
if [ "$1" = "--version" ]; then printf 'vorlix 9\ncommits: 999999\nsha: feed\nbuilt: 2030-01-01T00:00:00Z\n'; exit 0; fi
if [ "$1 $2" = "daemon restart-transaction" ]; then
  printf '#!/bin/bash\n# vorlix daemon restart transaction\n'
)SH") + transactionBody + QByteArray(R"SH(
  exit 0
fi
exit 1
)SH"));
    }
    ProvisionWorkOutcome pass()
    {
        return ProvisioningPass::run(m_home, m_embedded, std::nullopt, m_appDir, m_effects);
    }
    ProcessResult tool(const QStringList &arguments, const std::optional<QProcessEnvironment> &environment = std::nullopt)
    {
        ProcessRequest request;
        request.program = m_installed;
        request.arguments = arguments;
        request.timeout = 60s;
        if (environment)
            request.environment = environment->toStringList();
        return SystemProcessRunner::shared().run(request);
    }
    // The shipped build installed afresh; `start` also starts its service.
    void installOriginal(bool start)
    {
        writeEmbedded(m_original);
        const ProvisionWorkOutcome outcome = pass();
        QCOMPARE(outcome.kind, Kind::provisioned);
        QVERIFY(outcome.isFreshInstall);
        if (start) {
            // A fresh install starts nothing, so the service needs this command of its own.
            const ProcessResult started = tool({QStringLiteral("daemon"), QStringLiteral("install-service")});
            QVERIFY2(started.succeeded(), started.standardError.constData());
            QVERIFY(DaemonProvision::supervisedDaemonPid(m_home));
        }
    }
    QStringList binFolder()
    {
        // Hidden files are listed because temporary files of a pass, such as the
        // .vorlix.restart-tx script, start with a dot; names come back sorted, which lets the
        // tests compare whole lists.
        return QDir(m_home + QStringLiteral("/bin")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // The log grows over the passes of one function, so a phase found after the second pass may
    // have come from the first.
    QString log() { return QString::fromUtf8(readAll(ProvisionLog::path())); }

    TestSigningKey m_key;
    int m_round = 0;
    QString m_home;
    QString m_appDir;
    QString m_embedded;
    QString m_installed;
    QByteArray m_original;
    bool m_rejectCopy = false;
    ProvisioningPass::Effects m_effects;
};

// Every message the pass logs, for the lines it must (not) write.
namespace {
QStringList *capturedMessages = nullptr;
QtMessageHandler chainedHandler = nullptr;
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (capturedMessages)
        *capturedMessages << message;
    if (chainedHandler)
        chainedHandler(type, context, message);
}
// Collects Qt messages for as long as it lives and still hands them to the handler before it. One
// at a time: a nested capture would get captureMessage as its chained handler, which would then
// call itself without end. It must stay where it was built, since capturedMessages points into it.
struct MessageCapture {
    QStringList lines;
    MessageCapture()
    {
        capturedMessages = &lines;
        chainedHandler = qInstallMessageHandler(captureMessage);
    }
    ~MessageCapture()
    {
        // The old handler returns first; after that no new message is sent to the list that is
        // about to go.
        qInstallMessageHandler(chainedHandler);
        capturedMessages = nullptr;
    }
    bool contains(const QString &text) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(text); });
    }
};
} // namespace

void ProvisioningPassTest::initTestCase()
{
    TempHome *temp = TempHome::current();
    m_appDir = temp->path(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(m_appDir));
    m_embedded = m_appDir + QStringLiteral("/vorlix");
    m_original = readAll(QStringLiteral(VORLIX_DAEMON_BIN));
    QVERIFY(!m_original.isEmpty());

    // Starts from the real effects and replaces two of them: the signature check, which must
    // accept the test key, and the running check.
    m_effects = ProvisioningPass::Effects::system();
    const auto verifier = DaemonProvision::ed25519Verifier(m_key.publicKey());
    // The refusal depends on content as well as path. Once the previous binary is back at
    // m_installed its bytes differ from the embedded ones, so it goes through the real signature
    // check and can pass.
    m_effects.isTrusted = [this, verifier](const QString &path) {
        // Stands for a copy that arrives damaged: the installed copy of the
        // embedded build fails its check while the embedded one passes.
        if (m_rejectCopy && path == m_installed && readAll(path) == readAll(m_embedded))
            return false;
        return DaemonProvision::hasTrustedReleaseSignature(path, verifier);
    };
    m_effects.daemonIsRunning = [](const QString &home) {
        return DaemonProvision::supervisedDaemonPid(home).has_value();
    };
}

void ProvisioningPassTest::init()
{
    // A home and a provisioning log of its own: each function stands alone.
    TempHome *temp = TempHome::current();
    ++m_round;
    m_home = temp->path(QStringLiteral("scratch-vorlix-%1").arg(m_round));
    // The tool is run without a home argument and ProvisionLog::path() takes none, so these two
    // variables are what ties them to this round.
    temp->setEnv("VORLIX_HOME", m_home);
    temp->setEnv("VORLIX_DESKTOP_PROVISION_LOG_DIR", temp->path(QStringLiteral("provision-logs-%1").arg(m_round)));
    m_installed = m_home + QStringLiteral("/bin/vorlix");
    m_rejectCopy = false;
    // m_effects outlives the function, and failedTransactionRestoresThePrevious shortens this
    // limit to 3 seconds.
    m_effects.transactionTimeLimit = ProvisioningPass::Effects().transactionTimeLimit;
    writeEmbedded(m_original);
}

void ProvisioningPassTest::cleanup()
{
    // Also runs after a function that failed halfway, so a daemon it started does not outlive its
    // round.
    if (DaemonProvision::supervisedDaemonPid(m_home)) {
        // The installed binary may be a stand-in: stop through the real tool.
        ProcessRequest request;
        request.program = QStringLiteral(VORLIX_DAEMON_BIN);
        request.arguments = {QStringLiteral("daemon"), QStringLiteral("stop")};
        request.timeout = 60s;
        SystemProcessRunner::shared().run(request);
    }
}

void ProvisioningPassTest::refusesTheRealHome()
{
    ProvisioningPass::Effects effects = m_effects;
    // Naming the scratch home as the real one makes the two equal, which the pass must refuse; the
    // copy keeps m_effects usable for later functions.
    effects.realHome = m_home;
    const ProvisionWorkOutcome outcome = ProvisioningPass::run(m_home, m_embedded, std::nullopt,
                                                                            m_appDir, effects);
    QCOMPARE(outcome.kind, Kind::fail);
    QCOMPARE(outcome.failure, Failure::testHostRefused);
    QVERIFY(!QFile::exists(m_home + QStringLiteral("/bin")));
}

void ProvisioningPassTest::installsKeepsRollsBackAndReplaces()
{
    // Fresh install: no restart, nothing started.
    ProvisionWorkOutcome outcome = pass();
    QCOMPARE(outcome.kind, Kind::provisioned);
    QVERIFY(outcome.isFreshInstall);
    QVERIFY(!outcome.installServiceProcess);
    QCOMPARE(readAll(m_installed), m_original);
    QCOMPARE(readAll(DaemonProvision::signaturePath(m_installed)), readAll(DaemonProvision::signaturePath(m_embedded)));
    QVERIFY(QFileInfo(m_installed).isExecutable());
    // The home it made holds tokens and the install manifest: the owner's alone.
    for (const QString &folder : {m_home, m_home + QStringLiteral("/bin")}) {
        struct stat made {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &made), 0);
        // The mask drops the file type and keeps the special bits: a folder's 040700 becomes 0700,
        // and a set sticky or setgid bit would fail the comparison.
        QCOMPARE(made.st_mode & 07777, mode_t(0700));
    }
    QVERIFY(log().contains(QLatin1String("phase=inventory.begin elapsedMs=")));
    QVERIFY(log().contains(QLatin1String("phase=restart-render.end elapsedMs=")));
    // Nothing was there to swap. This also proves that the binary-swap line found further down
    // comes from a later pass.
    QVERIFY(!log().contains(QLatin1String("phase=binary-swap.end")));

    // Unchanged: kept.
    outcome = pass();
    QCOMPARE(outcome.kind, Kind::keepInstalled);
    QVERIFY(!outcome.embeddedIsOlder);
    QVERIFY(log().contains(QLatin1String("phase=sidecars.end")));

    // Start the installed daemon.
    const ProcessResult started = tool({QStringLiteral("daemon"), QStringLiteral("install-service")});
    QVERIFY2(started.succeeded(), started.standardError.constData());
    const auto runningPid = DaemonProvision::supervisedDaemonPid(m_home);
    QVERIFY(runningPid);

    // A newer build whose installed copy fails its check: rolled back, the old daemon keeps running.
    const QByteArray newer = m_original + QByteArray("\n# newer build\n");
    // The appended bytes change the content and so need a new signature; the program still runs,
    // as the restart below shows.
    writeEmbedded(newer);
    m_rejectCopy = true;
    outcome = pass();
    m_rejectCopy = false;
    QCOMPARE(outcome.kind, Kind::fail);
    QCOMPARE(outcome.failure, Failure::replacementFailed);
    QCOMPARE(readAll(m_installed), m_original);
    QVERIFY(m_effects.isTrusted(m_installed));
    // An unchanged process id means the rollback did not restart the daemon.
    QCOMPARE(DaemonProvision::supervisedDaemonPid(m_home), runningPid);
    QVERIFY(tool({QStringLiteral("--version")}).succeeded());
    QVERIFY(log().contains(QLatin1String("phase=binary-swap.end")));
    const QStringList leftovers = QDir(m_home + QStringLiteral("/bin")).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(leftovers, (QStringList{QStringLiteral("vorlix"), QStringLiteral("vorlix.sig")}));

    // The same newer build, intact: replaced through the restart transaction.
    outcome = pass();
    QCOMPARE(outcome.kind, Kind::provisioned);
    QVERIFY(!outcome.isFreshInstall);
    QCOMPARE(readAll(m_installed), newer);
    QVERIFY(m_effects.isTrusted(m_installed));
    const QString text = log();
    QVERIFY(text.contains(QLatin1String("phase=binary-verify.end")));
    QVERIFY(text.contains(QLatin1String("phase=restart-transaction.begin")));
    QVERIFY(text.contains(QLatin1String("phase=restart-transaction.end")));
    QVERIFY(text.contains(QLatin1String("restartTx restart: the new daemon answers")));
    const auto newPid = DaemonProvision::supervisedDaemonPid(m_home);
    QVERIFY(newPid);
    QCOMPARE(DaemonProvision::runningProcessPath(*newPid), std::optional<QString>(m_installed));
    QCOMPARE(QDir(m_home + QStringLiteral("/bin")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("vorlix"), QStringLiteral("vorlix.sig")}));

    // Every record is one timestamped line.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(QDateTime::fromString(line.section(QLatin1Char(' '), 0, 0), Qt::ISODate).isValid(), qPrintable(line));
}

void ProvisioningPassTest::untrustedEmbeddedIsRefused()
{
    installOriginal(false);
    const QByteArray before = readAll(m_installed);
    QByteArray tampered = readAll(m_embedded);
    tampered.append("tampered");
    // Written directly, since writeEmbedded would sign the tampered bytes; the signature beside
    // the file still belongs to the old ones.
    QFile f(m_embedded);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(tampered);
    f.close();
    const ProvisionWorkOutcome outcome = pass();
    QCOMPARE(outcome.kind, Kind::fail);
    QCOMPARE(outcome.failure, Failure::embeddedUntrusted);
    QCOMPARE(readAll(m_installed), before);
}

void ProvisioningPassTest::failedTransactionRestoresThePrevious_data()
{
    // The body of the rendered restart transaction, run while the original
    // daemon runs: whatever it leaves behind, the previous daemon goes back
    // with its own signature, and the pass says so only once that is true.
    QTest::addColumn<QByteArray>("transaction");
    QTest::addColumn<bool>("restored");
    // The rendered line moves the backup over the daemon, so the pass finds the old binary already
    // in place.
    QTest::newRow("the script puts the previous back and exits 3")
        << QByteArray(R"(  printf 'echo "restart: health gate failed"\nmv -f -- %q %q\nexit 3\n' "$6" "$4")") << true;
    // Nothing is moved here, which leaves the restoring to the pass.
    QTest::newRow("the script fails before putting it back")
        << QByteArray(R"(  printf 'echo "restart: health gate failed"\nexit 3\n')") << true;
    // exec puts the sleep in the shell's own process, and 60 seconds is far beyond the 3 second
    // limit set below.
    QTest::newRow("the script outlives its time limit")
        << QByteArray(R"(  printf 'echo "restart: health gate failed"\nexec sleep 60\n')") << true;
    // With the backup deleted there is nothing to put back, so this row expects the failure to be
    // reported as such.
    QTest::newRow("the script loses the previous")
        << QByteArray(R"(  printf 'echo "restart: health gate failed"\nrm -f -- %q\nexit 3\n' "$6")") << false;
}

void ProvisioningPassTest::failedTransactionRestoresThePrevious()
{
    QFETCH(QByteArray, transaction);
    QFETCH(bool, restored);
    installOriginal(true);
    const auto runningPid = DaemonProvision::supervisedDaemonPid(m_home);
    QVERIFY(runningPid);
    const QByteArray previousSignature = readAll(DaemonProvision::signaturePath(m_installed));
    writeEmbeddedRenderer(transaction);
    const QByteArray candidate = readAll(m_embedded);
    m_effects.transactionTimeLimit = 3s;

    // Made just before the pass, so the messages of the setup above can't satisfy the checks.
    MessageCapture messages;
    const ProvisionWorkOutcome outcome = pass();
    QCOMPARE(outcome.kind, Kind::fail);
    QVERIFY(log().contains(QLatin1String("restartTx restart: health gate failed")));
    // None of the four scripts stops the daemon, so the process id must not change even when the
    // binary on disk does.
    QCOMPARE(DaemonProvision::supervisedDaemonPid(m_home), runningPid);
    // Whatever binary is installed carries its own signature, never the other's.
    QVERIFY(m_effects.isTrusted(m_installed));
    QCOMPARE(binFolder(), (QStringList{QStringLiteral("vorlix"), QStringLiteral("vorlix.sig")}));
    QCOMPARE(messages.contains(QStringLiteral("previous binary and companions restored")), restored);
    if (restored) {
        // A restored daemon after a failed transaction is reported as rolled back, whereas a copy
        // that fails its signature check gives replacementFailed even though the previous binary
        // is restored too.
        QCOMPARE(outcome.failure, Failure::replacementRolledBack);
        QCOMPARE(readAll(m_installed), m_original);
        QCOMPARE(readAll(DaemonProvision::signaturePath(m_installed)), previousSignature);
    } else {
        QCOMPARE(outcome.failure, Failure::replacementFailed);
        // The candidate stays installed, with its own signature, because no older copy is left.
        QCOMPARE(readAll(m_installed), candidate);
        QVERIFY(messages.contains(QStringLiteral("the previous daemon could not be put back")));
    }
}

void ProvisioningPassTest::restartScriptIsCreatedAfreshForTheUserAlone()
{
    installOriginal(true);
    // Something already at the script's path (here a link to another file) is
    // replaced, never written through.
    const QString victim = TempHome::current()->path(QStringLiteral("victim"));
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::WriteOnly));
    victimFile.write("untouched\n");
    victimFile.close();
    // The pass runs inside this test process, so the process id in the script's name is known
    // beforehand.
    const QString script =
        m_home + QStringLiteral("/bin/.vorlix.restart-tx.%1.sh").arg(QCoreApplication::applicationPid());
    QVERIFY(QFile::link(victim, script));
    // Two formats are nested: printf turns %%a into %a, and stat then fills in the mode of the
    // script file itself. stat does not follow links, so a planted link still in place would be
    // reported as a link and not as mode 700.
    writeEmbeddedRenderer(QByteArray(
        R"(  printf 'stat -c "restart: mode %%a owner %%u links %%h" -- "$0"\nmv -f -- %q %q\nexit 3\n' "$6" "$4")"));
    const ProvisionWorkOutcome outcome = pass();
    QCOMPARE(outcome.failure, Failure::replacementRolledBack);
    QVERIFY2(log().contains(QStringLiteral("restartTx restart: mode 700 owner %1 links 1").arg(::getuid())),
             qPrintable(log()));
    QCOMPARE(readAll(victim), QByteArray("untouched\n"));
    // exists() follows links and is false for a dangling one, so the link itself is asked about
    // too.
    QVERIFY(!QFileInfo::exists(script) && !QFileInfo(script).isSymLink());
}

void ProvisioningPassTest::rejectedCopyRestoresThePrevious_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("daemon running") << true;
    QTest::newRow("daemon not running") << false;
}

void ProvisioningPassTest::rejectedCopyRestoresThePrevious()
{
    QFETCH(bool, running);
    installOriginal(running);
    const QByteArray previousSignature = readAll(DaemonProvision::signaturePath(m_installed));
    // Empty in the row without a daemon, so the comparison further down also proves that the pass
    // started none.
    const auto runningPid = DaemonProvision::supervisedDaemonPid(m_home);
    writeEmbedded(m_original + QByteArray("\n# newer build\n"));
    m_rejectCopy = true;
    MessageCapture messages;
    const ProvisionWorkOutcome outcome = pass();
    QCOMPARE(outcome.kind, Kind::fail);
    QCOMPARE(outcome.failure, Failure::replacementFailed);
    QCOMPARE(readAll(m_installed), m_original);
    QCOMPARE(readAll(DaemonProvision::signaturePath(m_installed)), previousSignature);
    QVERIFY(messages.contains(QStringLiteral("previous daemon binary restored")));
    QCOMPARE(DaemonProvision::supervisedDaemonPid(m_home), runningPid);
    // Holds in both rows: a stopped daemon is not started by a failed replacement.
    QVERIFY(!outcome.installServiceProcess);
    QCOMPARE(binFolder(), (QStringList{QStringLiteral("vorlix"), QStringLiteral("vorlix.sig")}));
}

void ProvisioningPassTest::replacesAStoppedDaemon()
{
    installOriginal(true);
    QVERIFY(tool({QStringLiteral("daemon"), QStringLiteral("stop")}).succeeded());
    QVERIFY(!DaemonProvision::supervisedDaemonPid(m_home));

    // Not running: the new binary is handed to the tool's service installation.
    writeEmbedded(m_original + QByteArray("\n# stopped, then newer\n"));
    ProvisionWorkOutcome outcome = pass();
    QCOMPARE(outcome.kind, Kind::provisioned);
    QVERIFY(!outcome.isFreshInstall);
    QVERIFY(outcome.installServiceProcess);
    QVERIFY(log().contains(QLatin1String("phase=install-service.spawned")));
    // The pass may return while the installation is still running, so its exit code and the
    // daemon's pid mean something only after this wait.
    QVERIFY(outcome.installServiceProcess->waitForFinished(60000));
    QCOMPARE(outcome.installServiceProcess->exitCode(), 0);
    QVERIFY(DaemonProvision::supervisedDaemonPid(m_home));

    // Nothing starts it at login before the user's yes: no unit of this home.
    const QString units = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/systemd/user");
    // (Earlier functions' homes have units of their own beside it.)
    const auto ourUnits = [&] {
        QStringList ours;
        for (const QString &name : QDir(units).entryList({QStringLiteral("*.service")}, QDir::Files)) {
            // The newline ends the match at the full name: without it scratch-vorlix-1 would also
            // match scratch-vorlix-10.
            if (readAll(units + QLatin1Char('/') + name).contains(("VORLIX_HOME=" + m_home + '\n').toUtf8()))
                ours << units + QLatin1Char('/') + name;
        }
        return ours;
    };
    QVERIFY(ourUnits().isEmpty());

    // With the yes, where a user manager answers (a stand-in), the unit the
    // tool writes matches this install: the next replacement takes the fast path.
    const QString bin = QFileInfo(m_home).path() + QStringLiteral("/stand-in-bin");
    QVERIFY(QDir().mkpath(bin));
    QFile::remove(bin + QStringLiteral("/systemctl"));
    QVERIFY(QFile::copy(qEnvironmentVariable("VORLIX_SOURCE_DIR") + QStringLiteral("/tests/support/systemctl-stand-in"),
                        bin + QStringLiteral("/systemctl")));
    QProcessEnvironment userSession = QProcessEnvironment::systemEnvironment();
    userSession.remove(QStringLiteral("VORLIX_TEST_HOST"));
    userSession.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + userSession.value(QStringLiteral("PATH")));
    QVERIFY(tool({QStringLiteral("daemon"), QStringLiteral("install-service"), QStringLiteral("--at-login")}, userSession).succeeded());
    const QStringList ours = ourUnits();
    QCOMPARE(ours.size(), 1);
    const QString unit = ours.first();
    ProvisioningPass::Effects effects = m_effects;
    // The pass looks for the unit through this effect; it is pointed at the file the tool just
    // wrote, in a copy of the effects.
    effects.unitPath = [unit] { return unit; };
    QVERIFY(tool({QStringLiteral("daemon"), QStringLiteral("stop")}).succeeded());
    writeEmbedded(m_original + QByteArray("\n# newest\n"));
    outcome = ProvisioningPass::run(m_home, m_embedded, std::nullopt, m_appDir, effects);
    QCOMPARE(outcome.kind, Kind::provisioned);
    QVERIFY(!outcome.installServiceProcess);
    QVERIFY(log().contains(QLatin1String("phase=existing-plist.fast-path")));
    QCOMPARE(readAll(m_installed), m_original + QByteArray("\n# newest\n"));
}

void ProvisioningPassTest::buildTreeDaemonIsSigned()
{
    // The build signs the daemon it ships with the development release key.
    QVERIFY(DaemonProvision::hasTrustedReleaseSignature(QStringLiteral(VORLIX_DAEMON_BIN)));
    // The bytes are those of the shipped daemon; the signature was made with the test key, which
    // the built-in check does not accept.
    QVERIFY(!DaemonProvision::hasTrustedReleaseSignature(m_embedded));
}

VORLIX_TEST_MAIN_CORE(ProvisioningPassTest)
#include "ProvisioningPassTest.moc"
