/*
 * Builds the two relay addresses and sends one HTTP request per call, suspending the coroutine
 * until the reply ends. A failed request comes back as a value: init() sorts the reply into a kind
 * of outcome, while status() reduces it to a decoded or default response. Callers must test the
 * built address for emptiness before they send it.
 */
#include "PairQRExchange.h"

#include "PairQRErrorBody.h"

#include <RelayClientCore/ReplyBodyCap.h>
#include <nlohmann/json.hpp>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoroNetworkReply>

#include <memory>

namespace {

QUrl endpoint(const QString &relayBase, const QString &path)
{
    QString base = relayBase;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + path, QUrl::StrictMode);
    // A base without a scheme, such as "relay", has no host and gives the empty url, the one sign
    // of an unusable base.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return {};
    return url;
}

} // namespace

QByteArray PairQRExchange::InitBody::toJson() const
{
    // toStdString() gives UTF-8, which dump() needs: it throws on other bytes.
    nlohmann::json body{{"tmux_installed", tmuxInstalled}, {"machine_uuid", machineUuid.toStdString()}};
    if (agentCliFound)
        body["agent_cli_found"] = agentCliFound->toStdString();
    return QByteArray::fromStdString(body.dump());
}

PairQRExchange::PairQRExchange(QNetworkAccessManager &network) : m_network(network) {}

QUrl PairQRExchange::initUrl(const QString &relayBase)
{
    return endpoint(relayBase, QStringLiteral("/api/daemons/pair-qr-init"));
}

QUrl PairQRExchange::statusUrl(const QString &relayBase, const QString &token)
{
    QUrl url = endpoint(relayBase, QStringLiteral("/api/daemons/pair-qr-status"));
    if (url.isEmpty())
        return url;
    // Every character outside the unreserved set is escaped, "&", "=", "+" and "#" included.
    url.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)), QUrl::StrictMode);
    return url;
}

QCoro::Task<PairQRExchange::InitOutcome> PairQRExchange::init(QUrl url, InitBody body)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The timeout is given in milliseconds, so 15 s becomes 15000. It limits how long the transfer
    // may stand still, not its whole length.
    request.setTransferTimeout(int(std::chrono::milliseconds(initTimeout).count()));
    // The network manager does not delete finished replies by default, so the pointer frees this
    // one at whichever co_return is taken.
    std::unique_ptr<QNetworkReply> reply(m_network.post(request, body.toJson()));
    ReplyBodyCap::watch(reply.get(), ReplyBodyCap::jsonReply);
    co_await reply.get();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    InitOutcome outcome;
    // Tested before the status code, so an oversized reply stays at the default kind, network,
    // even when it came with a 200.
    if (ReplyBodyCap::passed(reply.get())) {
        outcome.detail = ReplyBodyCap::tooLargeText(ReplyBodyCap::jsonReply);
        co_return outcome;
    }
    // No status code means that no HTTP answer arrived. A 500 also sets an error on the reply, but
    // it has a code and is sorted by it below.
    if (statusAttribute.isNull()) {
        outcome.detail = reply->errorString();
        co_return outcome;
    }
    const int status = statusAttribute.toInt();
    const QByteArray bytes = reply->readAll();
    // Must come before the range test, which would turn 429 into serverError and lose the wait.
    if (status == 429) {
        outcome.kind = InitOutcome::Kind::rateLimited;
        outcome.retryAfterSeconds = PairQRLogic::PairQRErrorBody::retryAfterSeconds(bytes);
        co_return outcome;
    }
    if (status < 200 || status > 299) {
        outcome.kind = InitOutcome::Kind::serverError;
        outcome.status = status;
        co_return outcome;
    }
    QString error;
    const std::optional<PairQRLogic::Resp> resp = PairQRLogic::Resp::decode(bytes, &error);
    // A 2xx reply whose body does not decode also counts as network, with the decoder's text as
    // the detail.
    if (!resp) {
        outcome.detail = error;
        co_return outcome;
    }
    outcome.kind = InitOutcome::Kind::code;
    outcome.resp = *resp;
    co_return outcome;
}

QCoro::Task<PairQRLogic::QrStatusResp> PairQRExchange::status(QUrl url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(std::chrono::milliseconds(statusTimeout).count()));
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    ReplyBodyCap::watch(reply.get(), ReplyBodyCap::jsonReply);
    co_await reply.get();
    // The status code is not looked at: the body decides (a body past its cap is none).
    const std::optional<PairQRLogic::QrStatusResp> resp = PairQRLogic::QrStatusResp::decode(reply->readAll());
    co_return resp.value_or(PairQRLogic::QrStatusResp{});
}
