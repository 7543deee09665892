#pragma once

// What a terminal viewer model needs around it in a test: the preferences
// of the temporary home, the account session, the machine target, the relay
// settings and the English texts; and helpers for the reference daemon's
// panes (a stand-in agent that records what it is sent) and relay link.

#include "ViewerStateText.h"
#include "account/AccountTestSupport.h"
#include "support/DaemonFixture.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <Account/AccountSession.h>
#include <Account/ActiveMachineStore.h>
#include <Account/RelaySettings.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/StringTables.h>
#include <Panes/TerminalViewerModel.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <TerminalViewerCore/ViewerState.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTest>

#include <memory>

class ViewerModelWorld {
public:
    ViewerModelWorld()
        : defaults(TempHome::current()->path(QStringLiteral("viewer-preferences.ini"))),
          relaySettings(nullptr),
          machines(false, nullptr),
          account(relaySettings, machines),
          language(LanguageManager::Dependencies{&defaults, [] { return QStringList{QStringLiteral("en")}; },
                                                 StringTables::resourceFolders()})
    {
    }

    std::shared_ptr<ControlPlaneClient> newClient() const
    {
        return std::make_shared<ControlPlaneClient>(ControlPlaneClient::defaultSocketPath(), std::nullopt,
                                                    ControlPlaneClient::kStandardRequestTimeout);
    }

    std::unique_ptr<TerminalViewerModel> makeModel(
        TerminalViewerModel::Host host = TerminalViewerModel::Host::LiveTerminal,
        const QString &pendingKey = QString::fromLatin1(PendingComposerStorage::defaultKey))
    {
        TerminalViewerModel::Options options;
        options.host = host;
        return std::make_unique<TerminalViewerModel>(
            std::make_unique<TerminalViewerParts>(
                TerminalViewerParts::Services{newClient(), machines, account, relaySettings, language, defaults,
                                              nullptr, {}, typedLines},
                pendingKey),
            options);
    }

    void signIn(qint64 userId)
    {
        RelayAuthTokenStore::save(tokenFor(userId));
        account.refresh();
    }
    // Signed out in the app while the token file stays.
    void signOutKeepingToken() { account.markSignedOut(); }

    // The account this machine's daemon reports on relay-status (none: no relay link).
    static void linkDaemon(std::optional<qint64> userId, bool connected)
    {
        QDir().mkpath(VorlixIdentity::resolveHome() + QStringLiteral("/daemon"));
        QFile file(VorlixIdentity::resolveHome() + QStringLiteral("/daemon/relay-link.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray user = userId ? QByteArray(",\"userId\":") + QByteArray::number(*userId) : QByteArray();
        file.write("{\"connected\":" + QByteArray(connected ? "true" : "false") + user + "}");
    }

    // A pane whose program shows as the agent `kind` and appends every line
    // it is sent to `record` (no echo on screen). Returns the pane id once the
    // pane runs the agent (until then it shows as a shell).
    static QString recordingAgent(const QString &session, const QString &kind, const QString &record)
    {
        const QString command = QStringLiteral("stty -echo; exec -a %1 cat > '%2'").arg(kind, record);
        const QString pane =
            QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("new-session"), QStringLiteral("-d"),
                                                   QStringLiteral("-x"), QStringLiteral("100"), QStringLiteral("-y"),
                                                   QStringLiteral("30"), QStringLiteral("-s"), session,
                                                   QStringLiteral("-P"), QStringLiteral("-F"),
                                                   QStringLiteral("#{pane_id}"), QStringLiteral("bash"),
                                                   QStringLiteral("-c"), command}))
                .trimmed();
        const bool running = TestWait::until(
            [&] {
                return DaemonFixture::tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
                                            pane, QStringLiteral("#{pane_current_command}")})
                           .trimmed()
                       == kind.toUtf8();
            },
            5000);
        if (!running)
            qWarning("pane %s never ran %s", qPrintable(pane), qPrintable(kind));
        return pane;
    }

    // A shell pane in a new session of the daemon's tmux server; "" when tmux refused.
    static QString plainPane(const QString &session)
    {
        return QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("new-session"), QStringLiteral("-d"),
                                                      QStringLiteral("-s"), session, QStringLiteral("-P"),
                                                      QStringLiteral("-F"), QStringLiteral("#{pane_id}")}))
            .trimmed();
    }

    static QStringList recordedLines(const QString &record)
    {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Another machine's roster as the relay serves it: one window, the panes
    // in this order, each running the agent `kind`.
    static nlohmann::json relayRoster(const QStringList &paneIds, const QString &kind)
    {
        nlohmann::json panes = nlohmann::json::array();
        int index = 0;
        for (const QString &id : paneIds) {
            PaneEntry pane;
            pane.paneId = id;
            pane.label = QStringLiteral("work:0.%1").arg(index);
            pane.paneTitle = QStringLiteral("title ") + id;
            pane.sessionName = QStringLiteral("work");
            pane.windowId = QStringLiteral("@1");
            pane.windowName = QStringLiteral("main");
            pane.paneIndex = index++;
            pane.zav = kind;
            pane.agentKind = kind;
            panes.push_back(pane.toJson());
        }
        return panes;
    }

    // Every distinct state a model shows, in order.
    static void recordStates(TerminalViewerModel &model, QList<ViewerState> *states)
    {
        QObject::connect(&model, &TerminalViewerModel::stateChanged, &model, [&model, states] {
            if (states->isEmpty() || !(states->last() == model.state()))
                states->append(model.state());
        });
    }

    UserDefaults defaults;
    RelaySettings relaySettings;
    ActiveMachineStore machines;
    AccountSession account;
    LanguageManager language;
    // What terminals typed into panes, shared by every model of the world as the app's viewers share it.
    const std::shared_ptr<PaneTypedLines> typedLines = std::make_shared<PaneTypedLines>();

private:
    static QString tokenFor(qint64 userId) { return AccountTestSupport::tokenFor(userId); }
};

// The relay's id of the computer whose panes the tests show.
inline constexpr int64_t kShownStudioId = 42;

// Polls the relay quickly, so roster changes show within a tenth of a second.
inline QCoro::Task<void> quickPoll(double, CancellationToken cancel)
{
    co_await ControlPlaneClient::sleep(0.1, std::move(cancel));
}
