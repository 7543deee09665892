#pragma once

#include "MacRecoveryCandidateModel.h"
#include "PairQRFlow.h"
#include "SetupReadiness.h"
#include "SetupRowValues.h"

#include <MacReadinessCore/CrewDeps.h>
#include <Supervision/StatusPoller.h>

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AccountSession;
class EnvProvisionerManager;
class QJSEngine;
class QQmlEngine;
class TmuxSetupManager;
class UrlOpener;

// The pairing and tools page (surface "pair-qr-admission"): one row per
// thing this computer needs (the phone pairing and registration, the daemon
// with tmux, the terminal toolchain, an agent tool, the agent-team tools, a
// project folder, the daemon's Full Disk Access when it asks), a ready count
// (the one both setup pages show) with its bottom line, the QR pairing
// dialog, the toolchain dialog and the recovery card when the relay wants a
// computer replaced.
// While the page is shown it refreshes every second until everything counted
// is ready, then every 15 s.
class PairingSetupStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(SetupRowValues qrTile READ qrTile NOTIFY rowsChanged)
    Q_PROPERTY(SetupRowValues terminalRow READ terminalRow NOTIFY rowsChanged)
    Q_PROPERTY(SetupRowValues kestrineRow READ kestrineRow NOTIFY rowsChanged)
    Q_PROPERTY(SetupRowValues agentRow READ agentRow NOTIFY rowsChanged)
    Q_PROPERTY(SetupRowValues crewDepsRow READ crewDepsRow NOTIFY rowsChanged)
    Q_PROPERTY(SetupRowValues projectFolderRow READ projectFolderRow NOTIFY rowsChanged)
    Q_PROPERTY(SetupRowValues fullDiskAccessRow READ fullDiskAccessRow NOTIFY rowsChanged)
    Q_PROPERTY(SetupRowValues provisionFailureRow READ provisionFailureRow NOTIFY rowsChanged)
    Q_PROPERTY(int readyCount READ readyCount NOTIFY rowsChanged)
    Q_PROPERTY(int total READ total NOTIFY rowsChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY rowsChanged)
    Q_PROPERTY(bool showsRecovery READ showsRecovery NOTIFY rowsChanged)
    Q_PROPERTY(bool footnoteSpinner READ footnoteSpinner NOTIFY rowsChanged)
    Q_PROPERTY(QString footnoteSymbol READ footnoteSymbol NOTIFY rowsChanged)
    Q_PROPERTY(int footnoteTone READ footnoteTone NOTIFY rowsChanged)
    Q_PROPERTY(QString footnoteText READ footnoteText NOTIFY rowsChanged)
    Q_PROPERTY(bool footnoteOffersRefresh READ footnoteOffersRefresh NOTIFY rowsChanged)
    Q_PROPERTY(bool isPaired READ isPaired NOTIFY rowsChanged)
    Q_PROPERTY(PairQRFlow *qr READ qr CONSTANT)
    Q_PROPERTY(bool showQRDialog READ showQRDialog WRITE setShowQRDialog NOTIFY dialogsChanged)
    Q_PROPERTY(bool showAppDownloadInQRDialog READ showAppDownloadInQRDialog WRITE setShowAppDownloadInQRDialog
                   NOTIFY dialogsChanged)
    Q_PROPERTY(bool showKestrineDialog READ showKestrineDialog WRITE setShowKestrineDialog NOTIFY dialogsChanged)
    Q_PROPERTY(MacRecoveryCandidateModel *recoveryCandidates READ recoveryCandidates CONSTANT)
    Q_PROPERTY(QString replacementPassword READ replacementPassword WRITE setReplacementPassword
                   NOTIFY replacementPasswordChanged)
    Q_PROPERTY(QString macReplacementError READ macReplacementError NOTIFY rowsChanged)
    Q_PROPERTY(bool macReplacementInFlight READ macReplacementInFlight NOTIFY rowsChanged)
    // The quick-start page of the phone app (the product site of the relay in use).
    Q_PROPERTY(QUrl websiteURL READ websiteURL NOTIFY rowsChanged)
    Q_PROPERTY(StatusPoller *poller READ poller CONSTANT)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    using Clock = std::function<QDateTime()>;
    static constexpr int checkIntervalMs = 1000;

    struct Dependencies {
        StatusPoller &poller;
        AccountSession &session;
        TmuxSetupManager &tmuxSetup;
        EnvProvisionerManager &envProvisioner;
        UrlOpener &urlOpener;
        PairQRTokenCache &qrCache;
        // The relay base of the moment.
        std::function<QString()> relayBase;
        // Blocking probes, run off the GUI thread.
        std::function<CrewDeps()> crewDeps;
        std::function<MacReadiness()> readiness;
        std::function<QCoro::Task<std::optional<QString>>()> machineIdentity;
    };

    explicit PairingSetupStore(Dependencies dependencies, QObject *parent = nullptr);
    static PairingSetupStore *create(QQmlEngine *engine, QJSEngine *);

    SetupRowValues qrTile() const;
    SetupRowValues terminalRow() const;
    SetupRowValues kestrineRow() const;
    SetupRowValues agentRow() const;
    SetupRowValues crewDepsRow() const;
    SetupRowValues projectFolderRow() const;
    SetupRowValues fullDiskAccessRow() const;
    SetupRowValues provisionFailureRow() const;
    // The rows the page shows (the failure notice aside), and how many of them are done.
    QList<SetupRowValues> shownRows() const;
    struct ShownCount {
        int ready = 0;
        int total = 0;
    };
    ShownCount shownCount() const;
    int readyCount() const { return shownCount().ready; }
    int total() const { return shownCount().total; }
    QString progressText() const;
    bool showsRecovery() const;
    bool footnoteSpinner() const { return footnote().spinner; }
    QString footnoteSymbol() const { return footnote().symbol; }
    int footnoteTone() const { return footnote().tone; }
    QString footnoteText() const;
    bool footnoteOffersRefresh() const { return footnote().offersRefresh; }
    bool isPaired() const;
    PairQRFlow *qr() { return &m_qr; }
    bool showQRDialog() const { return m_showQRDialog; }
    void setShowQRDialog(bool show);
    bool showAppDownloadInQRDialog() const { return m_showAppDownload; }
    void setShowAppDownloadInQRDialog(bool show);
    bool showKestrineDialog() const { return m_showKestrineDialog; }
    void setShowKestrineDialog(bool show);
    MacRecoveryCandidateModel *recoveryCandidates() { return &m_candidates; }
    QString replacementPassword() const { return m_replacementPassword; }
    void setReplacementPassword(const QString &password);
    QString macReplacementError() const;
    bool macReplacementInFlight() const;
    QUrl websiteURL() const;
    StatusPoller *poller() const { return &m_deps.poller; }
    bool shown() const { return m_checkTimer.isActive(); }
    const std::optional<CrewDeps> &crewDeps() const { return m_crewDeps; }
    int ticksSinceLastRefresh() const { return m_ticksSinceLastRefresh; }

    SetupReadiness::Facts facts() const;
    // The time the page's rules read (tests).
    void setClock(Clock clock);

    // The page came into view; with `openPairingQR` the QR dialog opens at once.
    Q_INVOKABLE void appeared(bool openPairingQR);
    Q_INVOKABLE void disappeared();
    // One full refresh of what the rows show.
    Q_INVOKABLE void refreshAll();
    // The once-a-second check: a refresh unless the page has settled.
    void checkTick();
    // A row's action: "qrTile", "terminal", "kestrine", "agent",
    // "projectFolder", "provisionFailure".
    Q_INVOKABLE void performRow(const QString &row);
    // The recovery card: this computer in place of the chosen one, with the
    // password typed (cleared from the page once handed over); or added as
    // another computer by pairing with the phone.
    Q_INVOKABLE void replaceMac();
    Q_INVOKABLE void addAnotherComputer();
    // "Enter code manually": the dialog closes and the pairing-code dialog opens.
    Q_INVOKABLE void enterCodeManually();
    Q_INVOKABLE void openWebsite();
    // The toolchain's source repository, in the browser.
    Q_INVOKABLE void openRepository();

Q_SIGNALS:
    void rowsChanged();
    void dialogsChanged();
    void replacementPasswordChanged();
    void shownChanged();
    // A surface to show in the main window ("sign-in").
    void presentRequested(const QString &surfaceId);

private:
    SetupReadiness::Footnote footnote() const;
    QString resolve(const SetupReadiness::Text &text) const;
    QCoro::Task<> refreshCrewDeps();
    void offerToolchainWhenPackageManagerMissing();

    Dependencies m_deps;
    PairQRFlow m_qr;
    MacRecoveryCandidateModel m_candidates;
    std::optional<CrewDeps> m_crewDeps;
    std::optional<QDateTime> m_connectedWaitStartedAt;
    int m_ticksSinceLastRefresh = 0;
    bool m_openPairingQR = false;
    bool m_showQRDialog = false;
    bool m_showAppDownload = false;
    bool m_showKestrineDialog = false;
    QString m_replacementPassword;
    QTimer m_checkTimer;
    QTimer m_countdownTimer;
    Clock m_clock;
};
