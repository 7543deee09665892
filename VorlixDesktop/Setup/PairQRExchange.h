#pragma once

#include "QrStatusResp.h"
#include "Resp.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>

class QNetworkAccessManager;

// The relay's pairing-code exchange: "pair-qr-init" asks for a code for this
// computer (identified by its machine identity, no authorisation), and
// "pair-qr-status" asks whether the phone claimed it. The token is sent as a
// percent-encoded query value.
class PairQRExchange {
public:
    static constexpr std::chrono::seconds initTimeout{15};
    static constexpr std::chrono::seconds statusTimeout{5};

    struct InitBody {
        bool tmuxInstalled = false;
        QString machineUuid;
        std::optional<QString> agentCliFound;  // left out when none
        QByteArray toJson() const;
    };
    struct InitOutcome {
        enum class Kind { code, rateLimited, serverError, network };
        Kind kind = Kind::network;
        PairQRLogic::Resp resp;    // code
        int64_t retryAfterSeconds = 0;  // rateLimited
        int status = 0;            // serverError
        QString detail;            // network: the error's text
    };

    explicit PairQRExchange(QNetworkAccessManager &network);

    // The base (one trailing "/" dropped) + path; invalid when that is no
    // http(s) address.
    static QUrl initUrl(const QString &relayBase);
    static QUrl statusUrl(const QString &relayBase, const QString &token);

    QCoro::Task<InitOutcome> init(QUrl url, InitBody body);
    // Every failure reads as not claimed.
    QCoro::Task<PairQRLogic::QrStatusResp> status(QUrl url);

private:
    QNetworkAccessManager &m_network;
};
