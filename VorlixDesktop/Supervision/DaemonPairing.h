#pragma once

#include "DaemonCommandResult.h"

#include <ControlPlaneCore/CancellationToken.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

class DaemonProvisioning;
class DaemonStatusCycle;
class DaemonTool;
class RelayHealth;
class RelaySettings;

// Pairing this Mac: with a code the user types, with a token from the relay
// (QR pairing, registration), the custom relay the daemon pairs through, and
// the pairing checklist shown afterwards. The dialogs are QML: the store asks
// for them with a signal and takes the answer through submit….
class DaemonPairing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns its pairing.")
    Q_PROPERTY(bool shouldShowPairChecklist READ shouldShowPairChecklist WRITE setShouldShowPairChecklist
                   NOTIFY shouldShowPairChecklistChanged)
public:
    DaemonPairing(DaemonTool &tool, DaemonProvisioning &provisioning, DaemonStatusCycle &status,
                  RelaySettings &relaySettings, RelayHealth &relayHealth, QObject *parent = nullptr);
    ~DaemonPairing() override;

    bool shouldShowPairChecklist() const { return m_shouldShowPairChecklist; }
    void setShouldShowPairChecklist(bool show);

    // Asks the view for the pairing dialog.
    Q_INVOKABLE void showPairDialog();
    // The pairing dialog's Pair button with the typed text.
    Q_INVOKABLE void submitPairCode(const QString &typed);
    QCoro::Task<bool> pairWithToken(QString code, bool showErrors, bool showChecklist);
    QCoro::Task<bool> completeQRPairing(QString daemonToken);
    // The help page for the relay in use.
    Q_INVOKABLE QUrl quickstartURL() const;
    // Asks the view for the custom relay dialog, prefilled with a custom relay.
    Q_INVOKABLE void showCustomURLDialog();
    // The custom relay dialog's Apply button with the typed text.
    Q_INVOKABLE void submitCustomRelay(const QString &typed);
    // The custom relay dialog's "Reset to automatic".
    Q_INVOKABLE void resetRelayToAutomatic();
    QCoro::Task<> resetRelayToAutomaticAsync();
    // False (after an error) when the text is not a usable relay address.
    bool applyCustomRelay(const QString &url);
    // Enrols this Mac as a device of the account, vouched for by the local
    // daemon; announces `localDaemonPaired` at the end in every case. A new
    // one ends the one still running, and so does the end of the pairing store.
    QCoro::Task<> vouchAfterLocalPairing();

    // Trimmed, without spaces, upper case.
    static QString normalizedPairingCode(const QString &typed);
    // What the user reads after "Pairing failed.\n\n" for an unsuccessful run.
    static QString pairingFailureDetail(const DaemonCommandResult &result);
    // The text with every given secret and every token assignment or bearer
    // value replaced by "[redacted]".
    static QString redactSecrets(QString text, const QStringList &secrets);

Q_SIGNALS:
    void shouldShowPairChecklistChanged();
    // The view shows the pairing dialog, and calls submitPairCode on Pair.
    void pairDialogRequested();
    // The view shows the custom relay dialog prefilled with the text.
    void customURLDialogRequested(const QString &prefill);
    // The app comes to the front (after a pairing).
    void activationRequested();
    // A pairing the user asked for succeeded: readiness is checked again.
    void pairedWithChecklist();
    // The device vouching after a local pairing ended.
    void localDaemonPaired();
    void errorRaised(const QString &message);

private:
    // Provisions, then runs the tool with the arguments, the current relay and
    // the secret in its environment; none (after an error, when shown) when
    // the daemon is not usable or the tool could not run.
    QCoro::Task<std::optional<DaemonCommandResult>> runPairingCommand(QStringList arguments, QString secretVariable,
                                                                     QString secret, bool showErrors);
    void afterSuccessfulPairing(bool showChecklist);
    void pollAfter(double seconds);

    DaemonTool &m_tool;
    DaemonProvisioning &m_provisioning;
    DaemonStatusCycle &m_status;
    RelaySettings &m_relaySettings;
    RelayHealth &m_relayHealth;
    bool m_shouldShowPairChecklist = false;
    CancellationToken m_vouching;
};
