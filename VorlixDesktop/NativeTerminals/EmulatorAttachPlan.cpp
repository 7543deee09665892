/*
 * Builds argument lists for tmux and runs nothing itself. The viewer session has to be set up
 * before the attach arguments can name it, and the teardown kills it again. In protectedAgent mode
 * extra commands hold and later restore the shared window's state. While a client is attached,
 * pinGuardAction compares a client listing with the expected session and says what to do.
 */
#include "EmulatorAttachPlan.h"

#include "TmuxOutput.h"

QString EmulatorAttachPlan::ownPrefix(qint64 processId)
{
    // The closing dash keeps process 7 apart from 71: "vorlix-view-7-" is no prefix of
    // "vorlix-view-71-1".
    return QLatin1String(viewerSessionPrefix) + QString::number(processId) + u'-';
}

QString EmulatorAttachPlan::viewerSessionName(qint64 processId, int counter)
{
    return ownPrefix(processId) + QString::number(counter);
}

QString EmulatorAttachPlan::exactSession(const QString &name)
{
    return u'=' + name;
}

QString EmulatorAttachPlan::exactSessionWindow(const QString &name, const QString &index)
{
    // An empty index still leaves the colon, as in "=vorlix-view-7-1:", which marks the name as a
    // session.
    return exactSession(name) + u':' + index;
}

QList<QStringList> EmulatorAttachPlan::preAttachSizeGuard() const
{
    if (mode != EmulatorAttachMode::protectedAgent)
        return {};
    return {{QStringLiteral("resize-window"), QStringLiteral("-t"), targetWindowId, QStringLiteral("-x"),
             QString::number(windowWidth), QStringLiteral("-y"), QString::number(windowHeight)}};
}

QList<QStringList> EmulatorAttachPlan::viewerSessionSetup() const
{
    // The order matters: new-session prints the id that replaces the placeholder in kill-window,
    // and the target window is linked before that kill, since a session ends with its last window.
    return {
        {QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-P"), QStringLiteral("-F"),
         QStringLiteral("#{window_id}"), QStringLiteral("-s"), viewerSession},
        {QStringLiteral("set-option"), QStringLiteral("-t"), exactSessionWindow(viewerSession), QStringLiteral("status"),
         QStringLiteral("off")},
        {QStringLiteral("set-option"), QStringLiteral("-t"), exactSessionWindow(viewerSession), QStringLiteral("mouse"),
         QStringLiteral("off")},
        {QStringLiteral("link-window"), QStringLiteral("-s"), targetWindowId, QStringLiteral("-t"),
         exactSessionWindow(viewerSession, QStringLiteral("99"))},
        {QStringLiteral("kill-window"), QStringLiteral("-t"), QLatin1String(initialWindowPlaceholder)},
        {QStringLiteral("select-pane"), QStringLiteral("-t"), targetPaneId},
    };
}

QStringList EmulatorAttachPlan::attachArgs() const
{
    QStringList args{QStringLiteral("attach-session"), QStringLiteral("-t"), exactSession(viewerSession)};
    // With ignore-size the panel's client does not count when tmux works out window sizes.
    if (mode == EmulatorAttachMode::protectedAgent)
        args << QStringLiteral("-f") << QStringLiteral("ignore-size");
    return args;
}

QList<QStringList> EmulatorAttachPlan::teardownCommands() const
{
    QList<QStringList> commands{{QStringLiteral("kill-session"), QStringLiteral("-t"), exactSession(viewerSession)}};
    if (mode != EmulatorAttachMode::protectedAgent)
        return commands;
    commands.append({QStringLiteral("resize-window"), QStringLiteral("-t"), targetWindowId, QStringLiteral("-x"),
                     QString::number(windowWidth), QStringLiteral("-y"), QString::number(windowHeight)});
    // This has to follow the resize, because resize-window itself sets the window's window-size to
    // manual. Without an earlier value, -u removes the window's own setting so that it inherits
    // again.
    if (priorWindowSize) {
        commands.append({QStringLiteral("set-option"), QStringLiteral("-w"), QStringLiteral("-t"), targetWindowId,
                         QStringLiteral("window-size"), *priorWindowSize});
    } else {
        commands.append({QStringLiteral("set-option"), QStringLiteral("-w"), QStringLiteral("-u"), QStringLiteral("-t"),
                         targetWindowId, QStringLiteral("window-size")});
    }
    if (priorActivePaneId && *priorActivePaneId != targetPaneId)
        commands.append({QStringLiteral("select-pane"), QStringLiteral("-t"), *priorActivePaneId});
    return commands;
}

EmulatorAttachPlan::PinGuardAction EmulatorAttachPlan::pinGuardAction(const QString &clientList,
                                                                      const std::optional<QString> &knownTTY) const
{
    const auto clients = TmuxOutput::firstWordPairs(clientList);
    // Until the device is known, the first client in the viewer session supplies it. An empty
    // listing is steady here, but once the device is known its absence means the client is gone.
    if (!knownTTY) {
        for (const auto &[device, session] : clients) {
            if (session == viewerSession)
                return PinGuardAction::learnTTY(device);
        }
        return PinGuardAction::steady();
    }
    for (const auto &[device, session] : clients) {
        if (device != *knownTTY)
            continue;
        if (session == viewerSession)
            return PinGuardAction::steady();
        return PinGuardAction::snapBack({QStringLiteral("switch-client"), QStringLiteral("-c"), *knownTTY,
                                         QStringLiteral("-t"), exactSession(viewerSession)});
    }
    return PinGuardAction::clientGone();
}
