#pragma once

#include "SetupChecklistDesktopFacts.h"
#include "SetupChecklistRowModel.h"

#include <Supervision/StatusPoller.h>

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AccountSession;
class QJSEngine;
class QQmlEngine;
class TmuxSetupManager;

// The desktop setup checklist ("Get this computer ready", surface
// "setup-status"): whether this computer is signed in, authorised, connected
// and has its terminal tools, one row each, with one action per row. While
// its page is shown it re-reads the supervisor and the account session every
// 2 s (asking for a status poll and the preflight checks each time), on app
// activation and on every change of account; a row still unknown 10 s after
// the page appeared shows as an error with its action.
class SetupChecklistStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(SetupChecklistRowModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY factsChanged)
    // "2 of 4 ready": the rows this page shows that are complete.
    Q_PROPERTY(QString progressText READ progressText NOTIFY factsChanged)
    Q_PROPERTY(QString footerSymbol READ footerSymbol NOTIFY factsChanged)
    Q_PROPERTY(int footerTone READ footerTone NOTIFY factsChanged)
    Q_PROPERTY(QString footerTextKey READ footerTextKey NOTIFY factsChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(StatusPoller *poller READ poller CONSTANT)
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int refreshIntervalMs = 2000;
    static constexpr int unknownTimeoutSeconds = 10;

    struct Dependencies {
        StatusPoller &poller;
        AccountSession &session;
        TmuxSetupManager &tmuxSetup;
    };

    explicit SetupChecklistStore(Dependencies dependencies, QObject *parent = nullptr);
    static SetupChecklistStore *create(QQmlEngine *engine, QJSEngine *);

    SetupChecklistRowModel *rows() { return &m_rows; }
    const SetupChecklistDesktopFacts &facts() const { return m_facts; }
    bool ready() const { return m_facts.isReady(); }
    QString progressText() const;
    QString footerSymbol() const { return m_facts.footer().symbol; }
    int footerTone() const { return m_facts.footer().tone; }
    QString footerTextKey() const { return m_facts.footer().textKey; }
    bool shown() const { return m_timer.isActive(); }
    StatusPoller *poller() const { return &m_deps.poller; }

    // The time the 10-second rule reads (tests).
    void setClock(Clock clock);

    // The page came into view: a new 10-second window, the session re-read,
    // one refresh now and every 2 s until it goes.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();
    // Asks for a status poll and the preflight checks (their answers show
    // from a later refresh) and rebuilds the facts from what is published.
    Q_INVOKABLE void refreshFacts();
    // Runs the action of a row ("desktop.account_signed_in", …).
    Q_INVOKABLE void perform(const QString &rowId);

Q_SIGNALS:
    void factsChanged();
    void shownChanged();
    // A surface to show in the main window ("sign-in").
    void presentRequested(const QString &surfaceId);

private:
    void rebuildFacts();
    void wake();

    Dependencies m_deps;
    SetupChecklistRowModel m_rows;
    SetupChecklistDesktopFacts m_facts = SetupChecklistDesktopFacts::unknown();
    std::optional<QDateTime> m_firstRefreshAt;
    QTimer m_timer;
    Clock m_clock;
};
