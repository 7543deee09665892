/*
 * Stores a message's origin as JSON and later compares it with the machine and pane now shown. The
 * automatic check builds on the manual one, so it never allows what the manual one refuses.
 */
#include "PendingComposerOrigin.h"

#include "PaneAgentKind.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

QByteArray PendingComposerOrigin::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    if (remoteDaemonId)
        object["remoteDaemonId"] = *remoteDaemonId;
    if (agentKind)
        object["agentKind"] = agentKind->toStdString();
    return QByteArray::fromStdString(object.dump());
}

std::optional<PendingComposerOrigin> PendingComposerOrigin::fromJson(const QByteArray &data)
{
    const auto object = JsonReader::parseObject(data);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    PendingComposerOrigin origin{reader.optionalInt("remoteDaemonId"), reader.optionalString("agentKind")};
    if (!reader.ok())
        return std::nullopt;
    return origin;
}

bool PendingComposerOrigin::allowsResend(std::optional<int64_t> shownRemoteDaemonId, const PaneEntry *pane) const
{
    // The machine ids compare as optionals: none equals only none, so a message meant for this
    // machine is refused while another is shown.
    return pane && shownRemoteDaemonId == remoteDaemonId && pane->agentKind == agentKind;
}

bool PendingComposerOrigin::allowsAutomaticResend(std::optional<int64_t> shownRemoteDaemonId,
                                                  const PaneEntry *pane) const
{
    if (!agentKind || !allowsResend(shownRemoteDaemonId, pane))
        return false;
    // The stored kind already equals the pane's here, so classifying the stored one covers both.
    const std::optional<PaneAgentKind> kind = PaneAgentKinds::fromRaw(*agentKind);
    return kind && *kind != PaneAgentKind::Shell && *kind != PaneAgentKind::Unknown;
}
