#pragma once

#include "TerminalViewerParts.h"
#include "ViewerStateItem.h"

#include <ControlPlaneCore/ConnectionState.h>
#include <TerminalViewerCore/ApprovalOption.h>
#include <TerminalViewerCore/PaneAgentKind.h>
#include <TerminalViewerCore/PaneRow.h>
#include <TerminalViewerCore/ViewerState.h>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>

class ControlPlaneClient;
class MachineTarget;
class RelayPaneSource;
class TerminalFocusBus;

// Everything one terminal viewer shows and sends: the roster of this machine
// (its daemon's pane watch, once the daemon is known to belong to the app's
// account) or of another machine of the account (the relay), the selected
// pane with its polled transcript and prompt, the panes that await the user,
// and the one state the viewer shows. It coordinates its collaborators, which
// the owner builds as one TerminalViewerParts and hands over: it derives the
// state from the connection, the roster feed and the selection, applies each
// roster (selection, activity, awaiting poller, sent history, a pending
// resend), switches machines and selects panes, and fits the pane's width
// through the auto-fit. Composed messages and keys (model.composer), prompt
// answers (model.answers), attachments (model.attachments) and the shown
// transcript (model.transcript) are the collaborators' own state; the
// operations stay here.
//
// The Live Terminal surface owns one for its lifetime and follows the main
// window with it; each floating panel owns one that runs while the panel is
// shown. The owner starts it and calls stop() before deleting it. The window
// facts and the account-change announcement come in through the slots below,
// which the owner connects (queued). Main thread only.
class TerminalViewerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the Live Terminal surface or a floating panel")
    Q_PROPERTY(PaneListStore *paneList READ paneList CONSTANT)
    Q_PROPERTY(PaneContentStore *content READ content CONSTANT)
    Q_PROPERTY(PaneAwaitingStore *paneAwaiting READ paneAwaiting CONSTANT)
    Q_PROPERTY(CanvasCommandBus *canvas READ canvas CONSTANT)
    // The roster feed, with this machine's account flags.
    Q_PROPERTY(PaneRosterFeed *rosterFeed READ rosterFeed CONSTANT)
    // The selected pane's transcript as shown: last update, load phase, feed
    // health, whether the canvas follows new output.
    Q_PROPERTY(PaneTranscript *transcript READ transcript CONSTANT)
    // The selected pane's prompt and the awaiting card's answers.
    Q_PROPERTY(AwaitingPromptAnswers *answers READ answers CONSTANT)
    // The composer's pending message, error line and sending flag.
    Q_PROPERTY(ComposerSender *composer READ composer CONSTANT)
    // The attachment transfer shown and its progress.
    Q_PROPERTY(AttachmentTransfers *attachments READ attachments CONSTANT)
    Q_PROPERTY(ViewerStateItem state READ stateItem NOTIFY stateChanged)
    // "" when nothing is selected.
    Q_PROPERTY(QString selectedPaneId READ selectedPaneIdText NOTIFY selectedPaneIdChanged)
    // Outside text: show as plain text. A pane that ended keeps the label it
    // had when last listed.
    Q_PROPERTY(QString selectedPaneLabel READ selectedPaneLabelText NOTIFY selectedPaneChanged)
    Q_PROPERTY(QString selectedPaneAgentKind READ selectedPaneAgentKindText NOTIFY selectedPaneChanged)
    // The selected pane ran an agent when it was last listed (a pane that
    // ended is listed no more).
    Q_PROPERTY(bool selectedPaneRanAgent READ selectedPaneRanAgent NOTIFY selectedPaneChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(bool isWindowForeground READ isWindowForeground NOTIFY isWindowForegroundChanged)
    Q_PROPERTY(bool isWindowVisibleForRendering READ isWindowVisibleForRendering
                   NOTIFY isWindowVisibleForRenderingChanged)
    Q_PROPERTY(bool autoFitEngaged READ autoFitEngaged NOTIFY autoFitEngagedChanged)
    Q_PROPERTY(bool chatModeActive READ chatModeActive NOTIFY chatModeActiveChanged)
    Q_PROPERTY(QStringList awaitingPaneIds READ awaitingPaneIdList NOTIFY awaitingPaneIdsChanged)
    Q_PROPERTY(bool isRemote READ isRemote NOTIFY remoteTargetChanged)
    Q_PROPERTY(QString remoteMachineName READ remoteMachineNameText NOTIFY remoteTargetChanged)
public:
    // Who owns the model: the Live Terminal surface's follows the main window
    // (hidden: stopped; shown again: started) and polls every pane for
    // prompts; a floating panel's runs while its panel is shown and polls its
    // own pane only.
    enum class Host { LiveTerminal, FloatingPanel };

    struct Options {
        Host host = Host::LiveTerminal;
        // The main window's facts at construction.
        bool windowForeground = false;
        bool windowVisibleForRendering = true;
    };
    using InsertFailure = AttachmentTransfers::InsertFailure;
    using Delivery = AttachmentTransfers::Delivery;

    static constexpr const char *persistedSelectionKey = PaneSelection::rememberedKey;
    static constexpr int openSampleEvery = 10;

    // Takes the parts over. Starts nothing; the subscriptions deliver from the
    // next turn of the event loop.
    TerminalViewerModel(std::unique_ptr<TerminalViewerParts> parts, Options options, QObject *parent = nullptr);
    ~TerminalViewerModel() override;

    PaneListStore *paneList() const { return &m_parts->paneList; }
    PaneContentStore *content() const { return &m_parts->content; }
    PaneAwaitingStore *paneAwaiting() const { return &m_parts->paneAwaiting; }
    CanvasCommandBus *canvas() const { return &m_parts->canvas; }
    PaneAutoFit *autoFit() const { return &m_parts->autoFit; }
    PaneRosterFeed *rosterFeed() const { return &m_parts->feed; }
    PaneTranscript *transcript() const { return &m_parts->transcript; }
    AwaitingPromptAnswers *answers() const { return &m_parts->answers; }
    ComposerSender *composer() const { return &m_parts->composer; }
    AttachmentTransfers *attachments() const { return &m_parts->attachments; }
    const std::shared_ptr<ControlPlaneClient> &client() const { return m_parts->client; }
    Host host() const { return m_options.host; }

    // --- State ------------------------------------------------------------
    const ConnectionState &connection() const { return m_connection; }
    const ViewerState &state() const { return m_state; }
    ViewerStateItem stateItem() const { return ViewerStateItem(m_state); }
    bool isStarted() const { return m_started; }
    // A pane is selected and the viewer streams it.
    bool canSend() const;

    // Starts the feeds and pollers (once; again after stop()).
    Q_INVOKABLE void start();
    // Ends the feeds and pollers; call before deleting the model.
    Q_INVOKABLE void stop();

    // --- Window facts (connected by the owner) ----------------------------
    bool isWindowForeground() const { return m_isWindowForeground; }
    bool isWindowVisibleForRendering() const { return m_isWindowVisibleForRendering; }
    bool autoFitEngaged() const { return m_parts->autoFit.engaged(); }
    bool chatModeActive() const { return m_parts->autoFit.chatModeActive(); }

    // --- Machine ----------------------------------------------------------
    bool isRemote() const { return m_parts->machine.isRemote(); }
    std::optional<int64_t> remoteDaemonId() const { return m_parts->machine.remoteDaemonId(); }
    const std::optional<QString> &remoteMachineName() const { return m_parts->machine.remoteMachineName(); }
    QString remoteMachineNameText() const { return remoteMachineName().value_or(QString()); }
    const std::shared_ptr<RelayPaneSource> &remoteSource() const { return m_parts->machine.remoteSource(); }

    // Cancels the roster feed and starts the one of the machine shown.
    Q_INVOKABLE void restartRosterFeed();
    // Switches between this machine and another one.
    void applyMachineTarget(const MachineTarget &target);

    // --- Selection --------------------------------------------------------
    const std::optional<QString> &selectedPaneId() const { return m_parts->selection.paneId(); }
    QString selectedPaneIdText() const { return m_parts->selection.paneIdText(); }
    // The selected pane's roster row; once the pane has left the roster (it
    // ended), the row it had when last listed, not running. None when
    // nothing is selected or the pane was never listed while selected.
    std::optional<PaneRow> selectedPaneRow() const;
    std::optional<QString> selectedPaneLabel() const;
    QString selectedPaneLabelText() const { return selectedPaneLabel().value_or(QString()); }
    PaneAgentKind selectedPaneAgentKind() const;
    QString selectedPaneAgentKindText() const { return PaneAgentKinds::rawValue(selectedPaneAgentKind()); }
    bool selectedPaneRanAgent() const;
    // The pane remembered across launches.
    std::optional<QString> persistedSelectedPaneId() const { return m_parts->selection.remembered(); }
    const QSet<QString> &awaitingPaneIds() const { return m_parts->paneAwaiting.awaitingPaneIds(); }
    QStringList awaitingPaneIdList() const;

    // Selects a pane (or none); `persist` remembers it across launches.
    void select(const std::optional<QString> &paneId, bool persist);
    Q_INVOKABLE void selectPane(const QString &paneId, bool persist = true);
    // Gives an unselected viewer a pane of the roster.
    void reconcileSelection();
    // The remembered pane again, when the user comes back to the surface.
    Q_INVOKABLE void restoreRememberedSelectionOnReturn();
    // The index-th pane of the roster, from 1.
    Q_INVOKABLE void selectByIndex(int index);
    // `delta` places after the selected pane, wrapping around.
    Q_INVOKABLE void selectRelative(int delta);
    // Acts on a focus request waiting on the bus (selects the pane without
    // remembering it and clears the request); false when none was waiting.
    Q_INVOKABLE bool takeFocusRequest(TerminalFocusBus *bus);

    // --- Composer (model.composer) ----------------------------------------
    // Sends trimmed text to the selected pane; true once the pane took it
    // (the message stays pending until then).
    QCoro::Task<bool> sendComposed(QString text);
    // Sends the pending message again to its own pane.
    QCoro::Task<bool> retryPendingComposed();
    // Sends one tmux key name ("Up", "Enter", "C-u", ...) to the selected pane.
    QCoro::Task<> sendNavKey(QString key);
    void recordSentMessage(const QString &paneId, const QString &text);
    QStringList sentHistory(const QString &paneId) const;

    // --- Prompt answers (model.answers) -----------------------------------
    // Picks an option of the selected pane's prompt (this machine only).
    QCoro::Task<> answer(ApprovalOption option);
    // Types a reply into the selected pane.
    QCoro::Task<> answerFreeText(QString text);
    // Hides the current prompt until one with another id arrives.
    void dismissAwaiting();

    // --- Attachments (model.attachments) ----------------------------------
    // Starts a transfer; its id is the newest generation.
    QUuid beginAttachmentTransfer(const QString &name);
    // Progress of the transfer `generation`; ignored unless it is the newest.
    void updateLocalUploadProgress(double fraction, const QUuid &generation);
    // The transfer is attached; its record goes 1.5 s later unless a newer one began.
    void endLocalUpload(const QUuid &id);
    void failAttachmentTransfer(const QUuid &id, const QString &message);
    // Forgets the transfer without a message.
    void cancelAttachmentTransfer(const QUuid &id);
    // Runs `delivery` after every delivery handed over before it.
    QCoro::Task<> deliverAttachmentInOrder(Delivery delivery);
    // Uploads a file to the selected pane of another machine; true on success.
    QCoro::Task<bool> sendDroppedFile(QUrl fileURL, std::optional<QUuid> progressGeneration);
    // Types text into a registered input of the selected pane; none on success.
    std::optional<InsertFailure> insertAttachmentPaths(const QString &text, const QString &paneId);
    void registerAttachmentInput(const QUuid &id, AttachmentInput input);
    void unregisterAttachmentInput(const QUuid &id);

    // --- Width ------------------------------------------------------------
    Q_INVOKABLE void setChatModeActive(bool active);
    Q_INVOKABLE void canvasWidthChanged(double width);
    Q_INVOKABLE void handBackWidthOnDisappear();

public Q_SLOTS:
    // The main window's facts, from the owner.
    void setWindowForeground(bool foreground);
    void setWindowVisibleForRendering(bool visible);
    // The main window's selected surface.
    void setSelectedSurface(const QString &surfaceId);
    // The signed-in account changed (sign-in or sign-out).
    void accountDidSignIn();
    // The tmux source of this machine changed.
    void tmuxSourceChanged();

Q_SIGNALS:
    void stateChanged();
    void selectedPaneIdChanged();
    // The selected pane or its roster row changed (label, agent kind).
    void selectedPaneChanged();
    void canSendChanged();
    void isWindowForegroundChanged();
    void isWindowVisibleForRenderingChanged();
    void autoFitEngagedChanged();
    void chatModeActiveChanged();
    void awaitingPaneIdsChanged();
    void remoteTargetChanged();
    // A pane was selected by its place in the roster (index, next or
    // previous: the keyboard's way), so the sidebar can bring its row into view.
    void panePickedByPosition(const QString &paneId);
    // A pane was selected for showing: `reason` is "user_open" for a
    // remembered choice, "surface_created" otherwise (open-latency sampling).
    void paneOpened(const QString &paneId, const QString &reason, int sampleEvery);

private:
    void recomputeState();
    void setState(const ViewerState &state);
    void setConnection(const ConnectionState &state);
    void setSelectedPaneId(const std::optional<QString> &paneId);
    // Shows a pane without remembering it or sampling its opening.
    void showPane(const std::optional<QString> &paneId);
    void refreshActivity();
    // The roster's row of the selected pane; none when it is not listed.
    std::optional<PaneRow> listedRow() const;
    void rememberListedRow();
    void selectByPosition(const QString &paneId);
    void rosterApplied();
    void daemonRestarted();
    void remoteSignedOut();

    // First: the parts go last.
    const std::unique_ptr<TerminalViewerParts> m_parts;
    const Options m_options;
    ConnectionState m_connection = ConnectionState::idle();
    ViewerState m_state = ViewerState::connecting();
    bool m_isWindowForeground = false;
    bool m_isWindowVisibleForRendering = true;
    bool m_started = false;
    // The selected pane's row when it was last listed.
    std::optional<PaneRow> m_lastListedRow;
};
