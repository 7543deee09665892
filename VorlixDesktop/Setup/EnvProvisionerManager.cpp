/*
 * Runs the tool setup as a sequence of phases: a check detects the installed tools while it
 * obtains, checksums and stages the pinned installer script, and a confirmed install feeds that
 * script to bash. startVerification() has to reach Confirming before runInstall() will act. The
 * long steps are coroutines, which look again at whether the manager still exists after waiting,
 * before they use its members. Phase, components and progress are shared state, and changes to
 * them are announced to the views by signals.
 */
#include "EnvProvisionerManager.h"

#include "SetupBuildSettings.h"
#include "ToolchainDetection.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <EnvProvisionerCore/DetectionCache.h>
#include <EnvProvisionerCore/EnvProvisionerCore.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <Platform/LatestValueHandOff.h>
#include <Platform/ProcessRunner.h>
#include <RelayClientCore/ReplyBodyCap.h>
#include <WireCore/StrictUtf8.h>

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QProcessEnvironment>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroNetworkReply>

EnvProvisionerManager::Dependencies EnvProvisionerManager::Dependencies::standard()
{
    // The values are matched by position, so their order must follow the struct. Detection and the
    // install permission are passed as functions, so they are evaluated when needed and not when
    // the manager is built.
    Dependencies deps{SetupBuildSettings::kestrineInstallerUrl(),
                      SetupBuildSettings::kestrineInstallerSha256(),
                      SetupBuildSettings::kestrineCommit(),
                      SetupBuildSettings::kestrineVersion(),
                      SetupBuildSettings::kestrineRepository(),
                      InstallerStaging::standard(SetupBuildSettings::kestrineCommit()),
                      &DesktopIsolation::defaults(),
                      [] { return ToolchainDetection::detect(QDir::homePath()); },
                      [] { return DesktopIsolation::permits(DesktopIsolation::HostAction::packageInstall); }};
    deps.bundledScript = SetupBuildSettings::kestrineBundledInstaller();
    return deps;
}

EnvProvisionerManager::EnvProvisionerManager(ProcessRunner &runner, Dependencies dependencies, QObject *parent)
    : QObject(parent), m_runner(runner), m_deps(std::move(dependencies))
{
    m_steps.setSteps(m_progress.steps());
    // The failure text is built from its key on every read, so phaseChanged is sent on a language
    // change to make views fetch it again, though the phase is the same.
    LanguageManager::follow(this, [this] {
        m_steps.retranslate();
        Q_EMIT phaseChanged();
    });
}

EnvProvisionerManager::~EnvProvisionerManager()
{
    // The same flag is handed to the process request as its stop flag, so setting it signals an
    // installer still running.
    m_stop->store(true);
}

EnvProvisionerManager *EnvProvisionerManager::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<EnvProvisionerManager>(engine);
}

QString EnvProvisionerManager::failureMessage() const
{
    // A message is kept as a key with its values, not as finished text, and is shown only in the
    // two failing phases.
    if (!m_message || (m_phase != Phase::Failed && m_phase != Phase::VerificationFailed))
        return {};
    return LanguageManager::text(m_message->key, m_message->values);
}

void EnvProvisionerManager::setInstallFish(bool install)
{
    if (m_installFish == install)
        return;
    m_installFish = install;
    Q_EMIT installFishChanged();
}

void EnvProvisionerManager::setInstallGhostty(bool install)
{
    if (m_installGhostty == install)
        return;
    m_installGhostty = install;
    Q_EMIT installGhosttyChanged();
}

int EnvProvisionerManager::installedCount() const
{
    int count = 0;
    for (ComponentState state : {m_components.tmux, m_components.starship, m_components.fish, m_components.ghostty})
        count += state == ComponentState::installed ? 1 : 0;
    return count;
}

bool EnvProvisionerManager::allInstalled() const
{
    // Done counts without looking at the components, since they are not detected again after a
    // run. Otherwise all four tools must be present, the optional fish and ghostty included.
    return m_phase == Phase::Done || installedCount() == 4;
}

QString EnvProvisionerManager::pinnedVersion() const
{
    // Only the first ten characters of the commit are shown, in brackets after the version.
    return m_deps.version + QStringLiteral(" (") + m_deps.commit.left(10) + QLatin1Char(')');
}

void EnvProvisionerManager::setPhase(Phase phase, std::optional<Message> message)
{
    // The phase is stored first because allInstalled() depends on it. m_allInstalled holds the
    // last announced answer, so the signal goes out only on a change: reaching Done with two tools
    // detected turns it true, and a later reset() to Idle turns it false.
    m_phase = phase;
    m_message = std::move(message);
    Q_EMIT phaseChanged();
    if (allInstalled() != m_allInstalled) {
        m_allInstalled = allInstalled();
        Q_EMIT allInstalledChanged();
    }
}

void EnvProvisionerManager::publishProgress()
{
    m_steps.setSteps(m_progress.steps());
    Q_EMIT logChanged();
}

void EnvProvisionerManager::reset()
{
    m_progress.reset();
    publishProgress();
    setPhase(Phase::Idle);
}

std::optional<DetectedComponents> EnvProvisionerManager::loadCachedDetection() const
{
    // Having no store turns the cache off, for reading here and for writing after a check.
    if (!m_deps.cacheDefaults)
        return std::nullopt;
    const QVariant stored = m_deps.cacheDefaults->value(QString::fromLatin1(cacheKey));
    if (!stored.isValid())
        return std::nullopt;
    const std::optional<DetectionCache> cache = DetectionCache::decode(stored.toByteArray());
    // An entry that cannot be decoded or is too old counts as missing, which leads to a full
    // check.
    if (!cache || !cache->isFresh(m_deps.now()))
        return std::nullopt;
    return cache->components;
}

void EnvProvisionerManager::applyDetected(const DetectedComponents &components)
{
    m_components = components;
    Q_EMIT componentsChanged();
    // An optional tool already present has its option switched off, so the installer is not asked
    // for it. A missing tool leaves the user's choice alone.
    if (components.fish == ComponentState::installed)
        setInstallFish(false);
    if (components.ghostty == ComponentState::installed)
        setInstallGhostty(false);
    if (allInstalled() != m_allInstalled) {
        m_allInstalled = allInstalled();
        Q_EMIT allInstalledChanged();
    }
}

// Starts a check, or takes a fresh cached detection instead. Without force, a check under way, an
// install waiting for confirmation and a running install are left as they are; with force, the
// first two are started over.
void EnvProvisionerManager::startVerification(bool forceRefresh)
{
    if (!forceRefresh && (m_phase == Phase::Verifying || m_phase == Phase::Confirming || m_phase == Phase::Running))
        return;
    // A run under way is not interrupted by a forced check.
    if (m_phase == Phase::Running)
        return;
    reset();
    if (!forceRefresh) {
        // A cached result goes straight to Confirming without looking at the staged script. That
        // is enough because runInstall() checks the script itself before running it.
        if (const std::optional<DetectedComponents> cached = loadCachedDetection()) {
            applyDetected(*cached);
            setPhase(Phase::Confirming);
            return;
        }
    }
    setPhase(Phase::Verifying);
    // Raising the number retires an older pass: if pass 1 resumes once m_generation is 2, it
    // returns without changing anything.
    runVerification(++m_generation);
}

QCoro::Task<> EnvProvisionerManager::runVerification(quint64 generation)
{
    QPointer<EnvProvisionerManager> self(this);
    // Detection starts on a pool thread before the script work, so the two overlap and the wait is
    // about the longer of them.
    QFuture<DetectedComponents> detecting = QtConcurrent::run(m_deps.detect);
    auto verifying = verifyAndStagePinnedScript();
    const std::optional<Message> failure = co_await std::move(verifying);
    const DetectedComponents detected = co_await detecting;
    // A later pass (or a reset) took over.
    if (!self || generation != m_generation || m_phase != Phase::Verifying)
        co_return;
    // Applied before the failure is looked at, so the tools found are shown even when the script
    // could not be verified.
    applyDetected(detected);
    if (failure) {
        setPhase(Phase::VerificationFailed, failure);
        co_return;
    }
    // Written only after the script was staged, because a later pass that uses this entry skips
    // the staging.
    if (m_deps.cacheDefaults)
        m_deps.cacheDefaults->setValue(QString::fromLatin1(cacheKey),
                                       DetectionCache::taken(m_deps.now(), detected).encode());
    setPhase(Phase::Confirming);
}

// Tries the cheapest source first: a script already staged, then the one shipped with the app,
// then a download. Returns none on success, otherwise the message to show.
QCoro::Task<std::optional<EnvProvisionerManager::Message>> EnvProvisionerManager::verifyAndStagePinnedScript()
{
    QPointer<EnvProvisionerManager> self(this);
    // Copies for the pool thread, which must not reach into the manager because it may be
    // destroyed meanwhile.
    const InstallerStaging staging = m_deps.staging;
    const QString pinned = m_deps.pinnedSha256;
    // A verified script still staged needs no download.
    const bool staged = co_await QtConcurrent::run([staging, pinned] {
        const std::optional<QByteArray> bytes = staging.readOwned();
        return bytes && EnvProvisionerCore::verifyChecksum(*bytes, pinned).isVerified();
    });
    if (staged)
        co_return std::nullopt;
    // The empty message only ends the coroutine; runVerification() also finds the manager gone and
    // drops it.
    if (!self)
        co_return Message{};

    if (!m_deps.bundledScript.isEmpty()) {
        // The script that ships with the app: checked the same way, then staged.
        QFile shipped(m_deps.bundledScript);
        if (!shipped.open(QIODevice::ReadOnly))
            co_return Message{QStringLiteral("setup.kestrine.error.download"), {shipped.errorString()}};
        // One byte more than the limit is read, so that verifyAndStage() can tell an oversized
        // file from one of exactly the limit.
        const QByteArray bytes = shipped.read(InstallerStaging::maxScriptBytes + 1);
        co_return verifyAndStage(bytes);
    }

    QNetworkRequest request(m_deps.installerUrl);
    request.setTransferTimeout(int(m_deps.downloadTimeLimit.count()));
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    ReplyBodyCap::watch(reply.get(), InstallerStaging::maxScriptBytes);
    co_await reply.get();
    if (!self)
        co_return Message{};
    // Asked before the error, so an oversized reply is reported as too large whatever error it
    // also carries.
    if (ReplyBodyCap::passed(reply.get()))
        co_return Message{QStringLiteral("setup.kestrine.error.too_large"), {}};
    // Only failures without an HTTP status end here, such as a host that cannot be reached. Qt
    // also reports a 404 as an error, but that has a status and so becomes a bad response below.
    if (reply->error() != QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull())
        co_return Message{QStringLiteral("setup.kestrine.error.download"), {reply->errorString()}};
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return Message{QStringLiteral("setup.kestrine.error.bad_response"), {}};
    co_return verifyAndStage(reply->read(InstallerStaging::maxScriptBytes + 1));
}

// Both the shipped and the downloaded script pass through here, and nothing is staged until its
// size and checksum have been accepted.
std::optional<EnvProvisionerManager::Message> EnvProvisionerManager::verifyAndStage(const QByteArray &bytes) const
{
    if (bytes.size() > InstallerStaging::maxScriptBytes)
        return Message{QStringLiteral("setup.kestrine.error.too_large"), {}};
    const VerificationResult verdict = EnvProvisionerCore::verifyChecksum(bytes, m_deps.pinnedSha256);
    if (!verdict.isVerified())
        return Message{QStringLiteral("setup.kestrine.error.checksum"), {verdict.computedPrefix, verdict.pinnedPrefix}};
    if (const std::optional<QString> error = m_deps.staging.stage(bytes))
        return Message{QStringLiteral("setup.kestrine.error.download"), {*error}};
    return std::nullopt;
}

void EnvProvisionerManager::runInstall()
{
    // Confirming is the only way in, so a second click during a run does nothing.
    if (m_phase != Phase::Confirming || m_running)
        return;
    if (!m_deps.mayInstall()) {
        setPhase(Phase::Failed, Message{QStringLiteral("setup.kestrine.error.isolated"), {}});
        return;
    }
    // Asked separately so that a missing script gets its own message and is not reported as
    // tampered with.
    if (!m_deps.staging.exists()) {
        setPhase(Phase::Failed, Message{QStringLiteral("setup.kestrine.error.vanished"), {}});
        return;
    }
    // The bytes that run are the ones checked here, read from the private stage.
    QString why;
    const std::optional<QByteArray> script = m_deps.staging.readOwned(&why);
    if (!script) {
        setPhase(Phase::Failed, Message{QStringLiteral("setup.kestrine.error.tampered"), {why}});
        return;
    }
    // The staged file may have changed since it was checked, and after a cached detection it was
    // not checked in this pass at all.
    const VerificationResult verdict = EnvProvisionerCore::verifyChecksum(*script, m_deps.pinnedSha256);
    if (!verdict.isVerified()) {
        setPhase(Phase::Failed,
                 Message{QStringLiteral("setup.kestrine.error.tampered"),
                         {LanguageManager::text(QStringLiteral("setup.kestrine.error.digest_changed"),
                                                {verdict.computedPrefix})}});
        return;
    }

    // "-s" makes bash read the script from standard input, and "--" ends bash's own options, so
    // "--yes" and what follows reach the script.
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("--"), QStringLiteral("--yes")};
    if (m_installFish)
        arguments << QStringLiteral("--with-fish");
    if (m_installGhostty)
        arguments << QStringLiteral("--with-ghostty");
    // Set before the call because runScript() begins at once and sets the later phases itself.
    setPhase(Phase::Running);
    runScript(*script, arguments);
}

// Takes the script and arguments by value, since the coroutine goes on after runInstall() has
// returned and its locals are gone.
QCoro::Task<> EnvProvisionerManager::runScript(QByteArray script, QStringList arguments)
{
    QPointer<EnvProvisionerManager> self(this);
    m_running = true;
    m_progress.reset();
    // Read on the runner's thread; only the latest progress comes to this one.
    auto progress = std::make_shared<InstallerProgress>();
    const LatestValueHandOff<InstallerProgress> publish(this, [this](InstallerProgress latest) {
        // An update can arrive after the run has ended; without this check it would overwrite the
        // finished progress.
        if (!m_running)
            return;
        m_progress = std::move(latest);
        publishProgress();
    });
    ProcessRequest request;
    request.program = m_deps.bash;
    request.arguments = arguments;
    request.environment =
        DesktopIsolation::childEnvironment(TerminalEnvironment::sanitized(QProcessEnvironment::systemEnvironment()))
            .toStringList();
    // Bash gets the checked bytes themselves, so a change to the staged file from here on has no
    // effect on the run.
    request.standardInput = std::move(script);
    request.mergeErrorIntoOutput = true;
    request.timeout = m_deps.runTimeLimit;
    request.stop = m_stop;
    request.onOutputLine = [progress, publish](const QByteArray &line) {
        // A line that is not UTF-8 is dropped.
        const std::optional<QString> text = strictUtf8(line);
        if (!text)
            return;
        progress->appendOutput(*text + QLatin1Char('\n'));
        publish.publish(*progress);
    };
    auto running = m_runner.start(std::move(request));
    const ProcessResult result = co_await running;
    if (!self)
        co_return;
    m_running = false;
    if (result.outcome == ProcessResult::Outcome::FailedToStart) {
        setPhase(Phase::Failed, Message{QStringLiteral("setup.kestrine.error.launch"), {result.errorText}});
        co_return;
    }
    // What came last holds the last lines of a failing step.
    m_progress = *progress;
    // The log and steps are published before the outcome is judged, so a failed run still shows
    // how far it came.
    m_progress.finish();
    publishProgress();
    // Checked ahead of endedByRunner(), so a time-out gets its own message. The limit is given in
    // whole minutes, rounded down: 90 seconds would read as 1.
    if (result.outcome == ProcessResult::Outcome::TimedOut) {
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(m_deps.runTimeLimit).count();
        setPhase(Phase::Failed, Message{QStringLiteral("setup.kestrine.error.timeout"), {QString::number(minutes)}});
        co_return;
    }
    if (result.endedByRunner()) {
        setPhase(Phase::Failed, Message{QStringLiteral("setup.kestrine.error.output"), {}});
        co_return;
    }
    if (result.outcome != ProcessResult::Outcome::Exited || result.exitCode != 0) {
        // A script that did not exit by itself has no exit code to show, so the word "signal"
        // takes its place.
        const QString shown = result.outcome == ProcessResult::Outcome::Exited ? QString::number(result.exitCode)
                                                                               : QStringLiteral("signal");
        setPhase(Phase::Failed, Message{QStringLiteral("setup.kestrine.error.exit"), {shown}});
        co_return;
    }
    // Reached only with exit code 0, so steps the output did not report as finished can be marked
    // done.
    m_progress.markAllDone();
    publishProgress();
    // The cached detection describes the computer before the install; removing it makes the next
    // check detect afresh.
    if (m_deps.cacheDefaults)
        m_deps.cacheDefaults->remove(QString::fromLatin1(cacheKey));
    setPhase(Phase::Done);
}
