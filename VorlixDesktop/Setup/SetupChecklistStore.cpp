/*
 * Keeps the checklist's facts current while its page is shown and runs the rows' actions. The
 * running timer is itself the shown flag: `appeared` starts it and `disappeared` stops it. Timer
 * ticks, app activation and account changes ask the sources to look again, while published changes
 * only rebuild the facts. Both paths end in `rebuildFacts`, which passes new facts to the row
 * model and signals only when something differs.
 */
#include "SetupChecklistStore.h"

#include "SetupChecklistContract.h"
#include "TmuxSetupManager.h"

#include <Account/AccountSession.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <PairFlowCore/PairFlowFormat.h>
#include <Supervision/StatusPoller.h>

#include <QGuiApplication>

SetupChecklistStore::SetupChecklistStore(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(dependencies), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    m_timer.setInterval(refreshIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SetupChecklistStore::refreshFacts);

    // While shown, what the supervisor publishes shows at once; the 2 s
    // refresh is what asks it to look again.
    StatusPoller *poller = &m_deps.poller;
    for (auto changed : {&StatusPoller::accountRegistrationStateChanged, &StatusPoller::isPairedChanged,
                         &StatusPoller::preflightCheckedChanged, &StatusPoller::hasTmuxChanged})
        connect(poller, changed, this, [this] {
            // Changes that arrive while hidden are dropped, because `appeared` rebuilds from the
            // current values anyway.
            if (shown())
                rebuildFacts();
        });
    connect(&m_deps.session, &AccountSession::isSignedInChanged, this, [this] {
        if (shown())
            rebuildFacts();
    });
    connect(&m_deps.session, &AccountSession::accountChanged, this, &SetupChecklistStore::wake);
    // Under a plain QCoreApplication the cast gives null and the activation hook is left out.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                wake();
        });
    }
    LanguageManager::follow(&m_rows, &SetupChecklistRowModel::retranslate);
}

SetupChecklistStore *SetupChecklistStore::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<SetupChecklistStore>(engine);
}

QString SetupChecklistStore::progressText() const
{
    return PairFlowFormat::progress(LanguageManager::text(QStringLiteral("checklist.progress")), m_facts.readyCount(),
                                    SetupChecklistDesktopFacts::total());
}

void SetupChecklistStore::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void SetupChecklistStore::appeared()
{
    // Set before the refresh below, since `rebuildFacts` measures the wait from it; a start left
    // from an earlier call could time out at once.
    m_firstRefreshAt = m_clock();
    m_deps.session.refresh();
    refreshFacts();
    // Read before the timer starts, because starting it changes `shown()`. A second `appeared` in
    // a row restarts the window and the timer but sends no second signal.
    const bool wasShown = shown();
    m_timer.start();
    if (!wasShown)
        Q_EMIT shownChanged();
}

void SetupChecklistStore::disappeared()
{
    const bool wasShown = shown();
    m_timer.stop();
    // With no start time nothing times out, so a refresh requested while hidden leaves unknown
    // rows unknown.
    m_firstRefreshAt.reset();
    if (wasShown)
        Q_EMIT shownChanged();
}

void SetupChecklistStore::wake()
{
    if (!shown())
        return;
    m_deps.session.refresh();
    refreshFacts();
}

void SetupChecklistStore::refreshFacts()
{
    m_deps.poller.poll();
    m_deps.poller.runPreflightChecks();
    // Needed even when the sources publish nothing new: the timeout depends on the clock alone,
    // and no source signal announces it.
    rebuildFacts();
}

void SetupChecklistStore::rebuildFacts()
{
    SetupChecklistDesktopFacts::Sources sources;
    sources.accountSignedIn = m_deps.session.isSignedIn();
    sources.registration = m_deps.poller.accountRegistrationState();
    sources.isPaired = m_deps.poller.isPaired();
    sources.preflightChecked = m_deps.poller.preflightChecked();
    sources.hasTmux = m_deps.poller.hasTmux();
    // The limit is inclusive: an unknown row stays unknown at 8 s and becomes an error at 10 s.
    // The marking is applied to freshly built facts each time, so a late answer replaces the
    // error.
    const bool timedOut = m_firstRefreshAt && m_firstRefreshAt->secsTo(m_clock()) >= unknownTimeoutSeconds;
    const SetupChecklistDesktopFacts facts =
        SetupChecklistDesktopFacts::markingUnknownAsError(SetupChecklistDesktopFacts::from(sources), timedOut);
    if (facts == m_facts)
        return;
    m_facts = facts;
    // The model is updated before the signal, so handlers of `factsChanged` find the rows and the
    // properties in agreement.
    m_rows.setFacts(facts);
    Q_EMIT factsChanged();
}

void SetupChecklistStore::perform(const QString &rowId)
{
    for (const SetupChecklistRowDescriptor &row : SetupChecklistContract::rows()) {
        // An id that matches no row falls through the loop and does nothing. The row's state is
        // not consulted; whether an action is offered is decided by `actionTitleKey`.
        if (row.id != rowId)
            continue;
        switch (row.actionKey) {
        case SetupChecklistActionKey::openAccountSignIn:
            Q_EMIT presentRequested(QStringLiteral("sign-in"));
            break;
        case SetupChecklistActionKey::openMacAuthorizationRecovery:
        case SetupChecklistActionKey::openMacRegistration:
            m_deps.poller.pairing().showPairDialog();
            break;
        case SetupChecklistActionKey::openTerminalToolSetup:
            m_deps.tmuxSetup.setup();
            break;
        }
        return;
    }
}
