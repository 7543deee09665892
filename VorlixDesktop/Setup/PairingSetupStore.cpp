/*
 * Backs the setup page: it gathers facts from the poller, the session, the installers and the
 * clock, turns them into checklist rows, counts and texts, and carries out what the user presses.
 * Rows are worked out on each read and not stored, so a change in a source is passed on as
 * rowsChanged and the page reads them again. appeared() starts the refresh, the two timers and the
 * QR code; disappeared() stops the timers and the claim poll. Between them checkTick() repeats
 * refreshAll() whenever the facts are not settled.
 */
#include "PairingSetupStore.h"

#include "EnvProvisionerManager.h"
#include "TmuxSetupManager.h"

#include <Account/AccountSession.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <Foundation/RelativeTimeText.h>
#include <PairFlowCore/PairFlowFormat.h>
#include <Platform/UrlOpener.h>
#include <Supervision/StatusPoller.h>

#include <QCoroFuture>
#include <QFuture>
#include <QGuiApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Leaves `shown` at its default; a row that can be hidden sets it on the returned value.
SetupRowValues row(const char *icon, const QString &title, PairFlowStepStatus status, const QString &detail,
                   const QString &actionTitle = {}, const QString &badge = {})
{
    SetupRowValues values;
    values.icon = QString::fromLatin1(icon);
    values.title = title;
    values.status = status;
    values.detail = detail;
    values.actionTitle = actionTitle;
    values.badge = badge;
    return values;
}

// Looks the words up on each call, so rows read after a language change come out in the new
// language.
QString L(const char *key)
{
    return LanguageManager::text(QString::fromLatin1(key));
}

// How long ago `moment` was, in the app's language; a moment ahead reads as now.
QString agoText(const QDateTime &moment, const QDateTime &now)
{
    return RelativeTimeText::format(std::min(moment, now).toMSecsSinceEpoch(), now.toMSecsSinceEpoch(),
                                    LanguageManager::currentLocale());
}

} // namespace

// m_qr is built from m_deps and not from the parameter, which has been moved from by then, so
// m_deps must be declared ahead of m_qr. The pairing callback holds the poller's address, so the
// poller must outlive the QR flow.
PairingSetupStore::PairingSetupStore(Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_deps(std::move(dependencies)),
      m_qr(PairQRFlow::Dependencies{
          m_deps.qrCache,
          m_deps.relayBase,
          m_deps.machineIdentity,
          m_deps.readiness,
          [poller = &m_deps.poller](QString token) { return poller->pairing().completeQRPairing(std::move(token)); }}),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    m_checkTimer.setInterval(checkIntervalMs);
    connect(&m_checkTimer, &QTimer::timeout, this, &PairingSetupStore::checkTick);
    m_countdownTimer.setInterval(1000);
    // Goes straight to the flow, which ignores ticks while no code is shown.
    connect(&m_countdownTimer, &QTimer::timeout, &m_qr, &PairQRFlow::tick);

    StatusPoller *poller = &m_deps.poller;
    // These are the poller's values that facts() and the rows read. A new value read there needs
    // its signal in this list, or the page keeps showing the old one until something else sends
    // rowsChanged.
    for (auto changed :
         {&StatusPoller::isRunningChanged, &StatusPoller::hasTmuxChanged, &StatusPoller::isPairedChanged,
          &StatusPoller::accountRegistrationStateChanged, &StatusPoller::relayPhoneConnectedChanged,
          &StatusPoller::relayPhoneLastSeenAtChanged, &StatusPoller::daemonIosConnectedChanged,
          &StatusPoller::isActivelyServingChanged, &StatusPoller::hasAgentBinaryChanged,
          &StatusPoller::agentRootPathChanged, &StatusPoller::daemonProvisionFailureChanged,
          &StatusPoller::daemonStatusFreshChanged, &StatusPoller::fdaNeededChanged,
          &StatusPoller::daemonFullDiskAccessGrantedChanged})
        connect(poller, changed, this, &PairingSetupStore::rowsChanged);
    // The candidates are a model of their own and are not reread through rowsChanged, so they are
    // filled here. The signal reports only changes, which is why the constructor also fills them
    // once at its end.
    connect(poller, &StatusPoller::accountRegistrationStateChanged, this, [this] {
        m_candidates.setCandidates(m_deps.poller.accountRegistrationState().candidates());
    });
    connect(&m_deps.poller.registration(), &AccountRegistration::macReplacementErrorChanged, this,
            &PairingSetupStore::rowsChanged);
    connect(&m_deps.poller.registration(), &AccountRegistration::macReplacementInFlightChanged, this,
            &PairingSetupStore::rowsChanged);
    connect(&m_deps.session, &AccountSession::isSignedInChanged, this, &PairingSetupStore::rowsChanged);
    for (auto changed : {&EnvProvisionerManager::phaseChanged, &EnvProvisionerManager::componentsChanged,
                         &EnvProvisionerManager::allInstalledChanged})
        connect(&m_deps.envProvisioner, changed, this, &PairingSetupStore::rowsChanged);
    connect(&m_deps.tmuxSetup, &TmuxSetupManager::stateChanged, this, [this] {
        // Without the shown() test the toolchain dialog could be opened while the page is away.
        if (shown() && m_deps.tmuxSetup.kind() == TmuxSetupManager::Kind::NeedsPackageManager)
            offerToolchainWhenPackageManagerMissing();
    });
    // The QR dialog closes after every pairing, but sign-in follows only if the page was last
    // opened with the pairing code in front.
    connect(&m_qr, &PairQRFlow::pairingFinished, this, [this] {
        setShowQRDialog(false);
        if (m_openPairingQR)
            Q_EMIT presentRequested(QStringLiteral("sign-in"));
    });
    LanguageManager::follow(this, [this] {
        // The rows find their new words when they are read again; the candidates have to be told.
        m_candidates.retranslate();
        Q_EMIT rowsChanged();
    });
    // The cast gives null when the program runs without a GUI application, and there is then no
    // activation to follow. Otherwise coming back to the app refreshes the page at once instead of
    // at the next check.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && shown())
                refreshAll();
        });
    }
    m_candidates.setCandidates(m_deps.poller.accountRegistrationState().candidates());
}

PairingSetupStore *PairingSetupStore::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<PairingSetupStore>(engine);
}

// Governs the facts, the "ago" texts and the start of the connected wait. The QR flow is not given
// this clock and keeps its own.
void PairingSetupStore::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

// Copies what the readiness rules look at into one value, taken anew on each call. The rules then
// work on plain data and need no access to the poller, the session or the installer.
SetupReadiness::Facts PairingSetupStore::facts() const
{
    const StatusPoller &p = m_deps.poller;
    SetupReadiness::Facts facts;
    facts.isRunning = p.isRunning();
    facts.hasTmux = p.hasTmux();
    facts.isPaired = p.isPaired();
    facts.signedIn = m_deps.session.isSignedIn();
    facts.registration = p.accountRegistrationState().kind();
    facts.registrationMessage = p.accountRegistrationState().message();
    facts.relayPhoneConnected = p.relayPhoneConnected();
    facts.relayPhoneLastSeenAt = p.relayPhoneLastSeenAt();
    facts.daemonIosConnected = p.daemonIosConnected();
    facts.isActivelyServing = p.isActivelyServing();
    facts.kestrineAllInstalled = m_deps.envProvisioner.allInstalled();
    facts.hasAgentBinary = p.hasAgentBinary();
    facts.hasAgentRoot = p.agentRootPath().has_value();
    facts.now = m_clock();
    return facts;
}

// Dates among the values become "ago" texts here, and other values pass through unchanged. A
// moment 300 s before the clock's time is thus worded as five minutes ago, in the language and at
// the time of the reading.
QString PairingSetupStore::resolve(const SetupReadiness::Text &text) const
{
    QVariantList values;
    for (const QVariant &value : text.values)
        values << (value.metaType() == QMetaType::fromType<QDateTime>()
                       ? QVariant(agoText(value.toDateTime(), m_clock()))
                       : value);
    return LanguageManager::text(text.key, values);
}

bool PairingSetupStore::isPaired() const
{
    return m_deps.poller.isPaired();
}

// The title follows the paired flag alone, while status, detail and action come from the tile
// rule. A detail key wins over the verbatim text, which is shown only when there is no key.
SetupRowValues PairingSetupStore::qrTile() const
{
    const SetupReadiness::PairingTile tile = SetupReadiness::pairingTile(facts());
    return row("qrcode", L(isPaired() ? "setup.qr.paired.title" : "setup.qr.unpaired.title"), tile.status,
               tile.detail.key.isEmpty() ? tile.detailVerbatim : resolve(tile.detail),
               tile.actionTitleKey.isEmpty() ? QString() : LanguageManager::text(tile.actionTitleKey));
}

// Done has no action; while the pipe is not ready the row stays active and offers the restart that
// performRow() carries out for "terminal".
SetupRowValues PairingSetupStore::terminalRow() const
{
    if (SetupReadiness::pipeReady(facts()))
        return row("terminal", L("checklist.row.daemon.title"), PairFlowStepStatus::done(),
                   L("checklist.row.tmux.detail.found"));
    return row("terminal", L("checklist.row.daemon.title"), PairFlowStepStatus::active(),
               L("checklist.row.tmux.detail.waiting"), L("Restart Daemon"));
}

// The rule is handed plain values, with the Homebrew state reduced to whether it will be
// installed. The details action is offered in every state.
SetupRowValues PairingSetupStore::kestrineRow() const
{
    const EnvProvisionerManager &installer = m_deps.envProvisioner;
    const SetupReadiness::ToolchainRow values = SetupReadiness::toolchainRow(
        installer.phase() == EnvProvisionerManager::Phase::Confirming, installer.allInstalled(),
        installer.homebrewState() == EnvProvisionerManager::Component::WillInstall, installer.installedCount());
    return row("square.grid.2x2.fill", L("macos.setup_status_view.kestrine_toolchain"), values.status,
               resolve(values.detail), L("setup.kestrine.row.details"));
}

// A missing agent is a failure with a reason, unlike the terminal and folder rows, which stay
// active while they wait.
SetupRowValues PairingSetupStore::agentRow() const
{
    if (m_deps.poller.hasAgentBinary())
        return row("terminal.fill", L("checklist.row.agent.title"), PairFlowStepStatus::done(),
                   L("checklist.row.agent.detail.installed"));
    return row("terminal.fill", L("checklist.row.agent.title"), PairFlowStepStatus::failed(PairFlowReason::agentBinaryMissing),
               L("checklist.row.agent.detail.notFound"), L("checklist.action.locateAgent"));
}

SetupRowValues PairingSetupStore::crewDepsRow() const
{
    // No result has come back from refreshCrewDeps() yet. The row stays hidden until then, so that
    // an unfinished check does not read as something missing.
    if (!m_crewDeps) {
        SetupRowValues hidden;
        hidden.shown = false;
        return hidden;
    }
    // Linux has no developer-tools installer to start: the detail names what is missing.
    return row("wrench.and.screwdriver", L("checklist.row.crew_deps.title"),
               m_crewDeps->ready() ? PairFlowStepStatus::done() : PairFlowStepStatus::failed(PairFlowReason::none),
               LanguageManager::text(m_crewDeps->detailKey()), {},
               m_crewDeps->ready() ? QString() : L("checklist.badge.optional"));
}

// The action is the same with and without a folder, so a folder already set can still be changed.
SetupRowValues PairingSetupStore::projectFolderRow() const
{
    const std::optional<QString> root = m_deps.poller.agentRootPath();
    if (root)
        return row("folder.fill", L("checklist.row.projectFolder.title"), PairFlowStepStatus::done(),
                   LanguageManager::text(QStringLiteral("checklist.row.projectFolder.detail.set"), {*root}),
                   L("checklist.action.chooseProjectFolder"));
    return row("folder.fill", L("checklist.row.projectFolder.title"), PairFlowStepStatus::active(),
               L("checklist.row.projectFolder.detail.unset"), L("checklist.action.chooseProjectFolder"));
}

SetupRowValues PairingSetupStore::fullDiskAccessRow() const
{
    // The daemon's tool reports the need; Linux has no settings pane to open.
    const std::optional<bool> granted = m_deps.poller.daemonFullDiskAccessGranted();
    // There are three cases: true is done, false is pending, and no answer yet is active.
    // `granted` on its own tells only whether there is an answer, so it also holds for a reported
    // false; hence the comparison with an optional true.
    SetupRowValues values = row("externaldrive.fill.badge.checkmark", L("checklist.row.fullDiskAccess.title"),
                                granted == std::optional<bool>(true) ? PairFlowStepStatus::done()
                                : granted                            ? PairFlowStepStatus::pending()
                                                                     : PairFlowStepStatus::active(),
                                granted == std::optional<bool>(true) ? L("checklist.row.fullDiskAccess.detail.granted")
                                                                     : L("checklist.row.fullDiskAccess.detail.pending"),
                                {}, L("checklist.badge.optional"));
    // The daemon's need decides whether the row appears; a hidden one also drops out of the
    // progress count.
    values.shown = m_deps.poller.hasFdaNeeded();
    return values;
}

SetupRowValues PairingSetupStore::provisionFailureRow() const
{
    using F = DaemonProvision::Failure;
    const StatusPoller &p = m_deps.poller;
    const std::optional<F> failure = p.daemonProvisionFailure();
    SetupRowValues values;
    // `failure` is tested first because the later parts read through it. The row needs a fresh
    // status and a daemon that is not running: with a running daemon or an outdated status it
    // stays hidden, as it does for the three kinds excluded here.
    values.shown = failure && p.daemonStatusFresh() && !p.isRunning() && *failure != F::sidecarSyncFailed
        && *failure != F::testHostRefused && *failure != F::redirectedHomeRefused;
    if (!failure)
        return values;
    // Two kinds have titles of their own, and the rest share the "not running" title.
    const char *title = *failure == F::replacementRolledBack ? "daemon_provision_failure.title.previous_daemon_restored"
                        : *failure == F::liveReplaceRefused  ? "daemon_provision_failure.title.running_daemon_kept"
                                                             : "daemon_provision_failure.title.not_running";
    SetupRowValues shown = row("exclamationmark.octagon.fill", L(title), PairFlowStepStatus::failed(PairFlowReason::none),
                               L("daemon_provision_failure.body"), L("Restart Daemon"));
    // row() starts a new value, so the decision made above has to be carried over or it would be
    // lost.
    shown.shown = values.shown;
    return shown;
}

// The provision failure row is left out, so it never counts towards the progress.
QList<SetupRowValues> PairingSetupStore::shownRows() const
{
    QList<SetupRowValues> rows;
    for (const SetupRowValues &values : {qrTile(), terminalRow(), kestrineRow(), agentRow(), crewDepsRow(),
                                         projectFolderRow(), fullDiskAccessRow()}) {
        if (values.shown)
            rows.append(values);
    }
    return rows;
}

// Only done counts as ready; pending, active and failed rows count in the total alone, optional
// ones included. With six rows shown and four done the result is {4, 6}. The total changes when a
// row appears, for example once the crew check has finished.
PairingSetupStore::ShownCount PairingSetupStore::shownCount() const
{
    const QList<SetupRowValues> rows = shownRows();
    const int ready = int(std::count_if(rows.cbegin(), rows.cend(), [](const SetupRowValues &values) {
        return values.status.kind == PairFlowStepStatus::Kind::done;
    }));
    return {ready, int(rows.size())};
}

QString PairingSetupStore::progressText() const
{
    const ShownCount count = shownCount();
    return PairFlowFormat::progress(L("checklist.progress"), count.ready, count.total);
}

bool PairingSetupStore::showsRecovery() const
{
    return m_deps.poller.accountRegistrationState().kind() == AccountRegistrationState::Kind::replaceNeeded;
}

// Uses the same counts as the progress text, so the two agree. The start of the wait is kept by
// refreshAll() and is empty while the pipe is not ready.
SetupReadiness::Footnote PairingSetupStore::footnote() const
{
    const ShownCount count = shownCount();
    return SetupReadiness::footnote(facts(), m_connectedWaitStartedAt, count.ready, count.total);
}

QString PairingSetupStore::footnoteText() const
{
    return resolve(footnote().text);
}

QString PairingSetupStore::macReplacementError() const
{
    return m_deps.poller.registration().macReplacementErrorText();
}

bool PairingSetupStore::macReplacementInFlight() const
{
    return m_deps.poller.registration().macReplacementInFlight();
}

QUrl PairingSetupStore::websiteURL() const
{
    return m_deps.poller.pairing().quickstartURL();
}

// Does nothing when the value is unchanged, so it can be called freely without sending signals.
// The three dialog flags share one signal.
void PairingSetupStore::setShowQRDialog(bool show)
{
    if (m_showQRDialog == show)
        return;
    m_showQRDialog = show;
    Q_EMIT dialogsChanged();
}

void PairingSetupStore::setShowAppDownloadInQRDialog(bool show)
{
    if (m_showAppDownload == show)
        return;
    m_showAppDownload = show;
    Q_EMIT dialogsChanged();
}

void PairingSetupStore::setShowKestrineDialog(bool show)
{
    if (m_showKestrineDialog == show)
        return;
    m_showKestrineDialog = show;
    Q_EMIT dialogsChanged();
}

void PairingSetupStore::setReplacementPassword(const QString &password)
{
    if (m_replacementPassword == password)
        return;
    m_replacementPassword = password;
    Q_EMIT replacementPasswordChanged();
}

void PairingSetupStore::appeared(bool openPairingQR)
{
    m_openPairingQR = openPairingQR;
    // The flags are set directly and not through their setters, so one signal covers all three. It
    // goes out even if none of them changed.
    m_showAppDownload = false;
    m_showKestrineDialog = false;
    m_showQRDialog = openPairingQR;
    Q_EMIT dialogsChanged();
    // Only an idle installer is started, so opening the page again does not restart a run that has
    // left that phase.
    if (m_deps.envProvisioner.phase() == EnvProvisionerManager::Phase::Idle)
        m_deps.envProvisioner.startVerification(false);
    m_deps.tmuxSetup.refresh();
    refreshAll();
    refreshCrewDeps();
    // The stateChanged handler acts only on a change made while the page is shown. A state reached
    // earlier would send no signal now, so it is tested here directly.
    if (m_deps.tmuxSetup.kind() == TmuxSetupManager::Kind::NeedsPackageManager)
        offerToolchainWhenPackageManagerMissing();
    m_ticksSinceLastRefresh = 0;
    // Read before the timers start, so that shownChanged goes out only if the page was not shown
    // already.
    const bool wasShown = shown();
    m_checkTimer.start();
    m_countdownTimer.start();
    // Shows the cached code again if it is still reusable, and otherwise asks the relay for a new
    // one.
    m_qr.fetch();
    if (!wasShown)
        Q_EMIT shownChanged();
}

void PairingSetupStore::disappeared()
{
    const bool wasShown = shown();
    m_checkTimer.stop();
    m_countdownTimer.stop();
    // Only the claim poll ends; the cached code stays and can be shown when the page returns.
    m_qr.stop();
    // The password typed for a replacement never outlives the page.
    setReplacementPassword(QString());
    if (wasShown)
        Q_EMIT shownChanged();
}

// Can be reached from both appeared() and the tmux signal. A second call changes nothing while the
// dialog is open and the verification has left Idle.
void PairingSetupStore::offerToolchainWhenPackageManagerMissing()
{
    if (m_deps.envProvisioner.phase() == EnvProvisionerManager::Phase::Idle)
        m_deps.envProvisioner.startVerification(false);
    setShowKestrineDialog(true);
}

void PairingSetupStore::refreshAll()
{
    m_deps.poller.poll();
    m_deps.poller.runPreflightChecks();
    m_deps.poller.agents().refreshAgentRootPath();
    // tmux is set up only when the daemon runs but reports none; with the daemon down, a missing
    // tmux starts nothing.
    if (m_deps.poller.isRunning() && !m_deps.poller.hasTmux())
        m_deps.tmuxSetup.setup();
    m_deps.tmuxSetup.refresh();
    if (SetupReadiness::pipeReady(facts())) {
        // Set only when empty, so the time marks the start of the present unbroken stretch: ready
        // at 10:00:00 and refreshed at 10:00:30, it remains 10:00:00. Losing the pipe clears it,
        // and the next stretch counts from its own start.
        if (!m_connectedWaitStartedAt)
            m_connectedWaitStartedAt = m_clock();
    } else {
        m_connectedWaitStartedAt.reset();
    }
    // Sent even if no source changed, since the start of the wait and the "ago" texts have no
    // signal of their own.
    Q_EMIT rowsChanged();
}

void PairingSetupStore::checkTick()
{
    ++m_ticksSinceLastRefresh;
    // The count keeps growing over skipped ticks and is handed to the rule, which can weigh how
    // long ago the last refresh was. Only a tick that refreshes sets it back to 0.
    if (SetupReadiness::settled(facts(), m_ticksSinceLastRefresh))
        return;
    m_ticksSinceLastRefresh = 0;
    refreshAll();
}

QCoro::Task<> PairingSetupStore::refreshCrewDeps()
{
    QPointer<PairingSetupStore> self(this);
    // The check runs on a pool thread and the coroutine waits without blocking the page. The store
    // may be destroyed meanwhile, hence the test of `self` before the result is stored. If two
    // checks overlap, the one that finishes last sets the row.
    QFuture<CrewDeps> checking = QtConcurrent::run(m_deps.crewDeps);
    const CrewDeps deps = co_await checking;
    if (!self)
        co_return;
    self->m_crewDeps = deps;
    Q_EMIT self->rowsChanged();
}

// Rows are addressed by name, and a name not listed here does nothing. That includes the crew and
// disk access rows, which offer no action.
void PairingSetupStore::performRow(const QString &row)
{
    if (row == QLatin1String("qrTile")) {
        // The action is worked out from the facts at the moment of the press, so it can differ
        // from the tile last drawn if something changed in between.
        switch (SetupReadiness::pairingTile(facts()).action) {
        case SetupReadiness::TileAction::retryRegistration:
            m_deps.poller.registration().retry();
            break;
        case SetupReadiness::TileAction::openQRDialog:
            setShowQRDialog(true);
            break;
        case SetupReadiness::TileAction::none:
            break;
        }
    } else if (row == QLatin1String("terminal") || row == QLatin1String("provisionFailure")) {
        m_deps.poller.cleanRestartDaemon();
    } else if (row == QLatin1String("kestrine")) {
        setShowKestrineDialog(true);
    } else if (row == QLatin1String("agent")) {
        m_deps.poller.agents().chooseCustomAgentPath();
    } else if (row == QLatin1String("projectFolder")) {
        m_deps.poller.agents().chooseProjectFolder();
    }
}

void PairingSetupStore::replaceMac()
{
    const std::optional<qint64> id = m_candidates.selectedId();
    // Without a selected computer nothing is sent, and the typed password stays in its field.
    if (!id)
        return;
    // Copied before the field is cleared, because the request needs it afterwards. Clearing comes
    // ahead of the call, so the field is empty whatever the outcome and a second try needs the
    // password typed again.
    const QString password = m_replacementPassword;
    setReplacementPassword(QString());
    m_deps.poller.registration().replaceMac(*id, password);
}

void PairingSetupStore::addAnotherComputer()
{
    setShowQRDialog(true);
}

void PairingSetupStore::enterCodeManually()
{
    // The QR dialog is closed first, so the two ways of pairing are not open on top of each other.
    setShowQRDialog(false);
    m_deps.poller.pairing().showPairDialog();
}

void PairingSetupStore::openWebsite()
{
    m_deps.urlOpener.open(websiteURL());
}

void PairingSetupStore::openRepository()
{
    // The address comes from the installer as text. Only http and https are passed on, so an empty
    // text or another scheme, such as "file", opens nothing.
    const QUrl url(m_deps.envProvisioner.repository());
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        m_deps.urlOpener.open(url);
}
