#include "PaneRecord.h"

#include <nlohmann/json.hpp>

#include <QFileInfo>
#include <QSet>
#include <QSysInfo>

namespace PaneRecord {

QString agentKind(const QString &command)
{
    QString name = QFileInfo(command.trimmed()).fileName().toLower();
    if (name.startsWith(QLatin1Char('-')))  // login shells show as "-bash"
        name.remove(0, 1);
    static const QSet<QString> shells{QStringLiteral("bash"), QStringLiteral("zsh"),  QStringLiteral("sh"),
                                      QStringLiteral("fish"), QStringLiteral("dash"), QStringLiteral("ksh"),
                                      QStringLiteral("tcsh"), QStringLiteral("csh"),  QStringLiteral("nu")};
    if (name == QLatin1String("claude"))
        return QStringLiteral("claude");
    if (name == QLatin1String("codex"))
        return QStringLiteral("codex");
    if (name == QLatin1String("cursor-agent") || name == QLatin1String("cursor"))
        return QStringLiteral("cursor");
    if (name == QLatin1String("gemini"))
        return QStringLiteral("gemini");
    if (name == QLatin1String("agy"))
        return QStringLiteral("agy");
    if (name == QLatin1String("codebuddy"))
        return QStringLiteral("codebuddy");
    if (name == QLatin1String("opencode"))
        return QStringLiteral("opencode");
    if (shells.contains(name))
        return QStringLiteral("shell");
    return QStringLiteral("unknown");
}

QString kindOf(const TmuxPane &pane)
{
    return pane.agentKind.isEmpty() ? agentKind(pane.currentCommand) : pane.agentKind;
}

QString programTitle(const QString &paneTitle)
{
    // tmux titles a new pane with the host name, in full or up to its first dot.
    static const QString host = QSysInfo::machineHostName();
    static const QString shortHost = host.section(QLatin1Char('.'), 0, 0);
    if (!paneTitle.isEmpty() && (paneTitle == host || paneTitle == shortHost))
        return QString();
    return paneTitle;
}

namespace {

QString folderName(const QString &path)
{
    const QString basename = QFileInfo(path).fileName();
    return basename.isEmpty() ? path : basename;
}

} // namespace

QString label(const TmuxPane &pane)
{
    QString program = QFileInfo(pane.currentCommand.trimmed()).fileName();
    if (program.startsWith(QLatin1Char('-')))  // a login shell
        program.remove(0, 1);
    const QString folder = folderName(pane.currentPath);
    if (program.isEmpty())
        return folder;
    return folder.isEmpty() ? program : program + QStringLiteral(" \u00B7 ") + folder;
}

nlohmann::json toJson(const TmuxPane &pane, double registeredAt, const QString &load, const QString &crewProject,
                      const QString &task)
{
    nlohmann::json j = nlohmann::json::object();
    j["paneId"] = pane.paneId.toStdString();
    j["label"] = label(pane).toStdString();
    j["registeredAt"] = registeredAt;
    j["sessionName"] = pane.sessionName.toStdString();
    j["windowIndex"] = pane.windowIndex;
    j["windowId"] = pane.windowId.toStdString();
    j["windowName"] = pane.windowName.toStdString();
    j["paneIndex"] = pane.paneIndex;
    j["paneTitle"] = programTitle(pane.paneTitle).toStdString();
    j["cwdBasename"] = folderName(pane.currentPath).toStdString();
    j["zav"] = pane.currentCommand.toStdString();
    j["topicPreview"] = std::string();
    j["paneWidth"] = pane.paneWidth;
    j["agentKind"] = kindOf(pane).toStdString();
    j["load"] = load.toStdString();
    const auto putText = [&j](const char *key, const QString &value) {
        if (!value.isEmpty())
            j[key] = value.toStdString();
    };
    putText("crewId", pane.crewId);
    putText("role", pane.crewRole);
    putText("crewProject", pane.crewId.isEmpty() ? QString() : crewProject);
    putText("model", pane.model);
    putText("windowKind", pane.windowKind);
    putText("task", task);
    if (pane.groupCreatedAt > 0)
        j["groupCreatedAt"] = double(pane.groupCreatedAt);
    return j;
}

} // namespace PaneRecord
