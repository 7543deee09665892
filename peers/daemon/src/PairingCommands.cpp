#include "PairingCommands.h"

#include "ActivityCommands.h"
#include "ActivityFile.h"
#include "DaemonPaths.h"
#include "QuickStatus.h"

#include <Platform/AtomicFileWriter.h>

#include <nlohmann/json.hpp>

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include "ToolStreams.h"

#include <QTextStream>
#include <QTimer>
#include <QUrl>

namespace {

using ToolStreams::kUsage;
using ToolStreams::kFailed;
constexpr int kRedeemTimeoutMs = 20000;

using ToolStreams::err;
using ToolStreams::out;

QString envFile()
{
    return DaemonPaths::daemonFolder() + QStringLiteral("/.env");
}

struct Options {
    QString relayUrl;
    bool force = false;
};

// --relay-url URL [--force]; secrets given as options are refused.
std::optional<Options> parseOptions(const QStringList &args, QString *problem)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--relay-url") && i + 1 < args.size()) {
            o.relayUrl = args[++i];
        } else if (args[i] == QLatin1String("--force")) {
            o.force = true;
        } else if (args[i] == QLatin1String("--code") || args[i] == QLatin1String("--daemon-token")) {
            *problem = QStringLiteral("vorlix: secrets are not taken on the command line; set %1\n")
                           .arg(QString::fromLatin1(args[i] == QLatin1String("--code")
                                                        ? PairingCommands::pairingCodeVariable
                                                        : PairingCommands::daemonTokenVariable));
            return std::nullopt;
        } else {
            *problem = QStringLiteral("usage: vorlix daemon pair|apply-qr-token --relay-url URL [--force]\n");
            return std::nullopt;
        }
    }
    if (o.relayUrl.endsWith(QLatin1Char('/')))
        o.relayUrl.chop(1);
    const QUrl url(o.relayUrl, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        *problem = QStringLiteral("vorlix: --relay-url needs an http(s) relay address\n");
        return std::nullopt;
    }
    return o;
}

// A credential is one printable word.
bool isWord(const QString &text)
{
    if (text.isEmpty() || text.size() > 4096)
        return false;
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QStringList envLines()
{
    QFile file(envFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A pairing counts in the recorded activity of today (while recording is on),
// beside what the daemon records.
void recordPairing()
{
    if (!ActivityCommands::recordingEnabledNow())
        return;
    const QDate today = QDate::currentDate();
    ActivityFile::Days paired;
    paired[today].pairingPaired = 1;
    const ActivityFile::Outcome outcome = ActivityFile::record(paired, today);
    if (!outcome.setAsideAs.isEmpty())
        err(QStringLiteral("vorlix: the recorded activity did not read (%1); it is kept as %2\n")
                .arg(outcome.unreadable, outcome.setAsideAs));
    if (!outcome.ok)
        err(QStringLiteral("vorlix: the pairing was not recorded as activity: %1\n").arg(outcome.error));
}

int store(const QString &token, const QString &relay)
{
    QStringList kept;
    for (const QString &line : envLines()) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("DAEMON_TOKEN=")) || trimmed.startsWith(QLatin1String("RELAY_URL="))
            || trimmed.startsWith(QLatin1String("BOARD_PUSH_API=")))
            continue;
        kept << line;
    }
    QString ws = relay;
    ws.replace(QLatin1String("https://"), QLatin1String("wss://"));
    ws.replace(QLatin1String("http://"), QLatin1String("ws://"));
    kept << QStringLiteral("DAEMON_TOKEN=") + token << QStringLiteral("RELAY_URL=") + ws + QStringLiteral("/daemon")
         << QStringLiteral("BOARD_PUSH_API=") + relay;
    const auto written = AtomicFileWriter::write(envFile(), (kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                                                 0600, 0700);
    if (!written) {
        err(QStringLiteral("vorlix: could not save the pairing: %1\n").arg(written.errorText));
        return kFailed;
    }
    recordPairing();
    out(QStringLiteral("Paired with %1.\n").arg(relay));
    return 0;
}

// Common checks; the secret from its variable, or an exit status.
std::optional<QString> secretFrom(const char *variable, const std::optional<Options> &options, const QString &problem,
                                  int *status)
{
    if (!options) {
        err(problem);
        *status = kUsage;
        return std::nullopt;
    }
    const QString secret = qEnvironmentVariable(variable).trimmed();
    if (!isWord(secret)) {
        err(QStringLiteral("vorlix: set %1 to the secret (one word)\n").arg(QString::fromLatin1(variable)));
        *status = kUsage;
        return std::nullopt;
    }
    if (!DaemonPaths::homeProblem().isEmpty()) {
        err(QStringLiteral("vorlix: %1\n").arg(DaemonPaths::homeProblem()));
        *status = kFailed;
        return std::nullopt;
    }
    if (!options->force && PairingCommands::storedDaemonToken()) {
        err(QStringLiteral("vorlix: this daemon is already paired; pass --force to replace its pairing\n"));
        *status = kFailed;
        return std::nullopt;
    }
    return secret;
}

} // namespace

namespace PairingCommands {

std::optional<QString> storedDaemonToken()
{
    const std::optional<std::string> token = QuickStatus::storedDaemonToken();
    return token ? std::optional<QString>(QString::fromStdString(*token)) : std::nullopt;
}

int pair(const QStringList &arguments)
{
    QString problem;
    const std::optional<Options> options = parseOptions(arguments, &problem);
    int status = 0;
    const std::optional<QString> code = secretFrom(pairingCodeVariable, options, problem, &status);
    if (!code)
        return status;

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(options->relayUrl + QStringLiteral("/api/daemons/pair")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(kRedeemTimeoutMs);
    const nlohmann::json body{{"code", code->toStdString()}};
    QNetworkReply *reply = network.post(request, QByteArray::fromStdString(body.dump()));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kRedeemTimeoutMs + 1000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        err(QStringLiteral("vorlix: the relay did not answer\n"));
        return kFailed;
    }
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->readAll();
    const QString transportError = reply->errorString();
    reply->deleteLater();
    if (http == 0) {
        err(QStringLiteral("vorlix: could not reach the relay: %1\n").arg(transportError));
        return kFailed;
    }
    const nlohmann::json answer = nlohmann::json::parse(data.toStdString(), nullptr, false);
    if (http < 200 || http > 299) {
        std::string why = "refused";
        if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
            why = answer["error"].get<std::string>();
        err(QStringLiteral("vorlix: the relay refused the pairing code (HTTP %1): %2\n")
                .arg(http)
                .arg(QString::fromStdString(why)));
        return kFailed;
    }
    if (!answer.is_object() || !answer.contains("daemon_token") || !answer["daemon_token"].is_string()) {
        err(QStringLiteral("vorlix: the relay's answer carries no daemon token\n"));
        return kFailed;
    }
    const QString token = QString::fromStdString(answer["daemon_token"].get<std::string>());
    if (!isWord(token)) {
        err(QStringLiteral("vorlix: the relay's daemon token is not usable\n"));
        return kFailed;
    }
    return store(token, options->relayUrl);
}

int applyQrToken(const QStringList &arguments)
{
    QString problem;
    const std::optional<Options> options = parseOptions(arguments, &problem);
    int status = 0;
    const std::optional<QString> token = secretFrom(daemonTokenVariable, options, problem, &status);
    if (!token)
        return status;
    return store(*token, options->relayUrl);
}

} // namespace PairingCommands
