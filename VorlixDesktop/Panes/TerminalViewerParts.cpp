#include "TerminalViewerParts.h"

#include <Account/AccountSession.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <TerminalViewerCore/ClaudeHistoryPaneContentSource.h>
#include <TerminalViewerCore/ControlPlanePaneContentSource.h>
#include <TerminalViewerCore/RelayPaneSource.h>
#include <TerminalViewerCore/RoutedPaneContentSource.h>

namespace {

// The sources read the machine and the width at every capture, so a machine
// switch or a new width never rebuilds them.
std::shared_ptr<PaneContentSource> routedSource(const std::shared_ptr<ControlPlaneClient> &client,
                                                UserDefaults &defaults, const PaneAutoFit &autoFit,
                                                const PaneMachineTarget &machine)
{
    UserDefaults *settings = &defaults;
    const std::shared_ptr<int64_t> columns = autoFit.historyColumns();
    auto history = std::make_shared<ClaudeHistoryPaneContentSource>(
        client, std::make_shared<ControlPlanePaneContentSource>(client), [columns] { return *columns; },
        [settings] { return ClaudeHistoryPaneContentSource::pilotEnabled(*settings); });
    return std::make_shared<RoutedPaneContentSource>(
        history, [remote = machine.sourceReader()]() -> std::shared_ptr<PaneContentSource> { return remote(); });
}

// What each pane shows: this machine's screens through the daemon, another
// machine's through the relay (its snapshots are screens too).
std::shared_ptr<PaneContentSource> screenSource(const std::shared_ptr<ControlPlaneClient> &client,
                                                const PaneMachineTarget &machine)
{
    return std::make_shared<RoutedPaneContentSource>(
        std::make_shared<ControlPlanePaneContentSource>(client),
        [remote = machine.sourceReader()]() -> std::shared_ptr<PaneContentSource> { return remote(); });
}

// The selected pane's prompt is read from its screen while its transcript
// may come from the agent's history (a pane of this machine, the history
// path on); otherwise the transcript's capture is the screen already.
PaneContentStore::PromptSourceReader promptSource(const std::shared_ptr<PaneContentSource> &screen,
                                                  UserDefaults &defaults, const PaneMachineTarget &machine)
{
    return [screen, settings = &defaults, remote = machine.sourceReader()]() -> std::shared_ptr<PaneContentSource> {
        if (remote() || !ClaudeHistoryPaneContentSource::pilotEnabled(*settings))
            return nullptr;
        return screen;
    };
}

} // namespace

TerminalViewerParts::TerminalViewerParts(Services services, const QString &pendingMessageKey)
    : client(std::move(services.client)),
      machineStore(services.machineStore),
      machine(services.relaySettings, services.relaySession, std::move(services.accountToken)),
      selection(services.defaults),
      autoFit(PaneAutoFit::Inputs{
          client,
          [settings = &services.defaults] {
              return settings->value(QString::fromLatin1(autoFitEnabledKey), true).toBool();
          },
          [this] { return selection.paneId(); },
          [this] { return machine.isRemote(); },
      }),
      source(routedSource(client, services.defaults, autoFit, machine)),
      screen(screenSource(client, machine)),
      content(source, maxTranscriptLines),
      transcript(content, canvas),
      paneAwaiting(screen),
      feed(client,
           PaneRosterFeed::Account{
               [account = &services.account] { return account->isSignedIn(); },
               [account = &services.account] { return account->accountID(); },
               [this] { return machine.accountToken().has_value(); },
           },
           machine.sourceReader()),
      typedLines(services.typedLines ? std::move(services.typedLines) : std::make_shared<PaneTypedLines>()),
      answers({client, content, selection, machine, services.language, *typedLines}),
      composer({client, selection, machine, feed, paneList, content, services.language,
                PendingComposerStorage(services.defaults, pendingMessageKey), *typedLines}),
      attachments({composer, selection, machine, autoFit, content, services.language})
{
    content.setPromptSource(promptSource(screen, services.defaults, machine));
    // The fit reads the switch at each step; a change of it is a step.
    QObject::connect(services.defaults.notifier(), &UserDefaultsNotifier::valueChanged, &autoFit,
                     [this](const QString &key) {
                         if (key == QLatin1String(autoFitEnabledKey))
                             autoFit.recompute();
                     });
}

TerminalViewerParts::~TerminalViewerParts() = default;
