#include "UnaryResponse.h"

#include "ControlPlaneError.h"
#include "FrameHead.h"

std::optional<UnaryResponse> UnaryResponse::parse(const QByteArray &line, const QString &requestId)
{
    nlohmann::json json = nlohmann::json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return parse(std::move(json), requestId);
}

std::optional<UnaryResponse> UnaryResponse::parse(nlohmann::json &&line, const QString &requestId)
{
    const std::optional<FrameHead> head = FrameHead::read(line);
    if (!head || !head->isFor(requestId))
        return std::nullopt;
    UnaryResponse response;
    if (head->ok.value_or(false)) {
        auto it = line.find("data");
        if (it == line.end())
            response.error = std::make_exception_ptr(ControlPlaneError::protocolError(QStringLiteral("data: missing")));
        else
            response.data = std::move(*it);
        return response;
    }
    response.error = std::make_exception_ptr(
        ControlPlaneError::requestFailed(head->error.value_or(QStringLiteral("unknown error"))));
    return response;
}
