#include "UnaryResponse.h"

#include "ControlPlaneError.h"
#include "FrameHead.h"

namespace {

// True when the text is the request id written plainly: printable ASCII
// without a quote or an escape, so that the JSON string means these bytes.
bool isPlainRequestId(QByteArrayView text, const QString &requestId)
{
    if (text.size() != requestId.size())
        return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7e || c == '"' || c == '\\')
            return false;
    }
    return requestId == QLatin1String(text.data(), text.size());
}

// The data member of a reply written in one of the daemon's two spellings of
// the success envelope, {"id":ID,"ok":true,"data":X} (members in head order)
// or {"data":X,"id":ID,"ok":true} (members sorted), with nothing else in the
// line. Only X is parsed: when it is one whole JSON value, the line can mean
// nothing else. Any other line gives nothing here and is read in full.
std::optional<nlohmann::json> successEnvelopeData(const QByteArray &line, const QString &requestId)
{
    const QByteArrayView text(line);
    const qsizetype idBytes = requestId.size();
    constexpr QByteArrayView headId("{\"id\":\"");
    constexpr QByteArrayView headRest("\",\"ok\":true,\"data\":");
    constexpr QByteArrayView sortedHead("{\"data\":");
    constexpr QByteArrayView sortedId(",\"id\":\"");
    constexpr QByteArrayView sortedRest("\",\"ok\":true}");

    const char *begin = nullptr;
    const char *end = nullptr;
    if (text.startsWith(headId)) {
        const qsizetype dataAt = headId.size() + idBytes + headRest.size();
        if (text.size() <= dataAt || !text.endsWith('}') ||
            !isPlainRequestId(text.sliced(headId.size(), idBytes), requestId) ||
            text.sliced(headId.size() + idBytes, headRest.size()) != headRest)
            return std::nullopt;
        begin = text.data() + dataAt;
        end = text.data() + text.size() - 1;
    } else if (text.startsWith(sortedHead)) {
        const qsizetype tail = sortedId.size() + idBytes + sortedRest.size();
        if (text.size() <= sortedHead.size() + tail || !text.endsWith(sortedRest))
            return std::nullopt;
        const qsizetype idAt = text.size() - sortedRest.size() - idBytes;
        if (!isPlainRequestId(text.sliced(idAt, idBytes), requestId) ||
            text.sliced(idAt - sortedId.size(), sortedId.size()) != sortedId)
            return std::nullopt;
        begin = text.data() + sortedHead.size();
        end = text.data() + idAt - sortedId.size();
    } else {
        return std::nullopt;
    }
    nlohmann::json data = nlohmann::json::parse(begin, end, nullptr, false);
    if (data.is_discarded())
        return std::nullopt;
    return data;
}

}  // namespace

std::optional<UnaryResponse> UnaryResponse::parse(const QByteArray &line, const QString &requestId)
{
    if (std::optional<nlohmann::json> data = successEnvelopeData(line, requestId)) {
        UnaryResponse response;
        response.data = std::move(*data);
        return response;
    }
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
