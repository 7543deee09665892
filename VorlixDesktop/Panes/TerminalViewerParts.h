#pragma once

#include "AttachmentTransfers.h"
#include "AwaitingPromptAnswers.h"
#include "CanvasCommandBus.h"
#include "ComposerSender.h"
#include "PaneAutoFit.h"
#include "PaneAwaitingStore.h"
#include "PaneContentStore.h"
#include "PaneListStore.h"
#include "PaneMachineTarget.h"
#include "PaneRosterFeed.h"
#include "PaneSelection.h"
#include "PaneTranscript.h"
#include "PaneTypedLines.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AccountSession;
class ActiveMachineStore;
class ControlPlaneClient;
class LanguageManager;
class QNetworkAccessManager;
class RelaySettings;
class UserDefaults;

// The collaborators of one terminal viewer model, built together and in
// order: the Live Terminal surface and every floating panel make theirs here,
// so no viewer is ever put together differently. Handed to the model, which
// owns them from then on. Main thread.
struct TerminalViewerParts {
    // What a viewer is built from; everything referenced outlives it.
    struct Services {
        // The daemon client of this viewer (one per viewer).
        std::shared_ptr<ControlPlaneClient> client;
        ActiveMachineStore &machineStore;
        AccountSession &account;
        RelaySettings &relaySettings;
        LanguageManager &language;
        // The isolation-aware preferences.
        UserDefaults &defaults;
        // Used by the relay pane source only; null means the thread's shared session.
        QNetworkAccessManager *relaySession = nullptr;
        // The stored account token (the relay's bearer); the stored one when empty.
        std::function<std::optional<QString>()> accountToken;
        // What the app's terminals typed into each pane, shared by every
        // viewer of the app; null: this viewer keeps its own.
        std::shared_ptr<PaneTypedLines> typedLines;
    };

    static constexpr qsizetype maxTranscriptLines = 500;
    static constexpr char autoFitEnabledKey[] = "mossyLantern.macAutoFitEnabled";

    // `pendingMessageKey`: where this viewer keeps its pending message; a
    // floating panel passes its own.
    explicit TerminalViewerParts(Services services, const QString &pendingMessageKey =
                                                        QString::fromLatin1(PendingComposerStorage::defaultKey));
    ~TerminalViewerParts();
    TerminalViewerParts(const TerminalViewerParts &) = delete;
    TerminalViewerParts &operator=(const TerminalViewerParts &) = delete;

    const std::shared_ptr<ControlPlaneClient> client;
    // Whose target the model follows.
    ActiveMachineStore &machineStore;
    PaneMachineTarget machine;
    PaneSelection selection;
    PaneListStore paneList;
    CanvasCommandBus canvas;
    PaneAutoFit autoFit;
    // What the content store shows: this machine's daemon (through the
    // agent-history renderer) or the machine's relay source of the moment.
    const std::shared_ptr<PaneContentSource> source;
    // What the panes show on their screens, where agents print the markers of
    // their prompts: read by the awaiting store, and by the content store for
    // the selected pane's prompt while its transcript comes from the history.
    const std::shared_ptr<PaneContentSource> screen;
    PaneContentStore content;
    PaneTranscript transcript;
    PaneAwaitingStore paneAwaiting;
    PaneRosterFeed feed;
    const std::shared_ptr<PaneTypedLines> typedLines;
    AwaitingPromptAnswers answers;
    ComposerSender composer;
    AttachmentTransfers attachments;
};
