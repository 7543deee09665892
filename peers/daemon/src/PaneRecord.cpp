#include "PaneRecord.h"

#include <nlohmann/json.hpp>

#include <QFileInfo>
#include <QSet>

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

nlohmann::json toJson(const TmuxPane &pane, double registeredAt)
{
    const QString basename = QFileInfo(pane.currentPath).fileName();
    nlohmann::json j = nlohmann::json::object();
    j["paneId"] = pane.paneId.toStdString();
    j["label"] = QStringLiteral("%1:%2.%3").arg(pane.sessionName, QString::number(pane.windowIndex), QString::number(pane.paneIndex)).toStdString();
    j["registeredAt"] = registeredAt;
    j["sessionName"] = pane.sessionName.toStdString();
    j["windowIndex"] = pane.windowIndex;
    j["windowId"] = pane.windowId.toStdString();
    j["windowName"] = pane.windowName.toStdString();
    j["paneIndex"] = pane.paneIndex;
    j["paneTitle"] = pane.paneTitle.toStdString();
    j["cwdBasename"] = (basename.isEmpty() ? pane.currentPath : basename).toStdString();
    j["zav"] = pane.currentCommand.toStdString();
    j["topicPreview"] = std::string();
    j["paneWidth"] = pane.paneWidth;
    j["agentKind"] = agentKind(pane.currentCommand).toStdString();
    return j;
}

} // namespace PaneRecord
