/*
 * Fetches the relay's release catalogue and publishes the outcome as one Result, which QML reads
 * through properties that share the signal resultChanged. checkNow is the main path: it settles a
 * restart marker against ownBuild, requests catalogAddress, sorts the reply into a failure or a
 * body to parse, and passes the verdict through Result::from to setResult. Checking is published
 * before the request goes out, and the outcome then replaces it.
 */
#include "UpdateChecker.h"

#include <Account/RelaySettings.h>
#include <DaemonProvisionCore/ReleaseBuildRecord.h>
#include <Foundation/AppVersionInfo.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/RelayFailure.h>
#include <Foundation/QmlStores.h>
#include <UpdateCheckerCore/PendingRestartMarker.h>
#include <UpdateCheckerCore/PendingRestartVerification.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/ReplyBodyCap.h>
#include <UpdateCheckerCore/UpdateParser.h>

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <QCoroNetworkReply>

namespace {

// A catalogue that does not answer in this time fails the check.
constexpr int catalogTimeoutMs = 8000;

} // namespace

UpdateChecker::Result UpdateChecker::Result::from(const UpdateResult &verdict)
{
    switch (verdict.kind) {
    case UpdateResult::Kind::UpdateAvailable:
        return updateAvailable(verdict.version, int(verdict.build), verdict.dmgURL.toString());
    case UpdateResult::Kind::UpToDate: return upToDate(int(verdict.build));
    case UpdateResult::Kind::Failed: return failed(verdict.message);
    case UpdateResult::Kind::Checking: return checking();
    case UpdateResult::Kind::PendingRestart: return pendingRestart();
    }
    return none();
}

UpdateChecker::UpdateChecker(const RelaySettings *relay, QObject *parent) : QObject(parent), m_relay(relay) {}

UpdateChecker *UpdateChecker::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<UpdateChecker>(engine);
}

void UpdateChecker::setResult(const Result &result)
{
    // An equal result is silent. Two checks failing for the same reason still notify each time,
    // because Checking comes between them; a restart that stays pending does not.
    if (m_result == result)
        return;
    m_result = result;
    Q_EMIT resultChanged();
}

int64_t UpdateChecker::ownBuild()
{
    // A packaged copy carries its build at its end: the same program with
    // another record is another build.
    static const int64_t build = [] {
        // Inside an AppImage the running executable lies in the mounted image, while the record
        // sits at the end of the image file, so $APPIMAGE goes first. Otherwise the /proc link is
        // resolved to the real file.
        const QString appImage = qEnvironmentVariable("APPIMAGE");
        const QString self = appImage.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() : appImage;
        if (const std::optional<int64_t> recorded = ReleaseBuildRecord::read(self))
            return *recorded;
        bool ok = false;
        const qlonglong built = AppVersionInfo::build().toLongLong(&ok, 10);
        return ok ? int64_t(built) : int64_t(0);
    }();
    return build;
}

std::optional<QString> UpdateChecker::catalogHost() const
{
    if (!m_relay)
        return std::nullopt;
    // The relay's origin: a relay reached over http or on a port of its own keeps both.
    const QUrl base = m_relay->endpoint().baseURL();
    // Scheme and port stay, the rest goes: port 8443 with path "/v1" and a query keeps 8443 and
    // loses both. An address without a host falls back to the relay's host() below.
    if (base.isValid() && !base.host().isEmpty())
        return base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
            .toString();
    return m_relay->host();
}

QString UpdateChecker::catalogAddress() const
{
    // A variable that is set but empty gives an empty address, which checkNow reports as invalid
    // instead of turning to the relay.
    if (qEnvironmentVariableIsSet("VORLIX_UPDATE_URL_OVERRIDE"))
        return qEnvironmentVariable("VORLIX_UPDATE_URL_OVERRIDE");
    return UpdateParser::releasesURLString(catalogHost());
}

void UpdateChecker::check()
{
    // The returned task is dropped on purpose: the coroutine runs at once up to its first wait and
    // carries on without it.
    checkNow();
}

QCoro::Task<> UpdateChecker::checkNow()
{
    // An installed update that waits for a restart needs no catalogue.
    bool unreadableMarker = false;
    if (PendingRestartMarker::exists()) {
        // Still pending ends the check before any request. A verified target clears the marker and
        // goes on to the catalogue; an unknown one keeps it until the check has an answer.
        switch (PendingRestartVerification::verdict(ownBuild(), PendingRestartMarker::targetBuild())) {
        case PendingRestartVerdict::stillPending: setResult(Result::pendingRestart()); co_return;
        case PendingRestartVerdict::verifiedOnTarget: PendingRestartMarker::clear(); break;
        case PendingRestartVerdict::unknownTarget: unreadableMarker = true; break;
        }
    }
    setResult(Result::checking());
    // Taken before the wait, so the reply is parsed for the relay in use when the check began,
    // even if the settings change meanwhile.
    const std::optional<QString> host = catalogHost();
    const QUrl address(catalogAddress(), QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty()) {
        setResult(Result::failed(QStringLiteral("Invalid update URL.")));
        co_return;
    }
    QNetworkRequest request(address);
    request.setTransferTimeout(catalogTimeoutMs);
    QPointer<UpdateChecker> self(this);
    QNetworkReply *reply = m_network.get(request);
    ReplyBodyCap::watch(reply, ReplyBodyCap::jsonReply);
    co_await reply;
    reply->deleteLater();
    if (!self)
        co_return;
    // Without an HTTP answer the attribute is missing and reads as 0. A 404 also sets error(), but
    // its status sends it to the HTTP branch, which can name the number. The size test comes
    // first, so an oversized body is reported as such whatever its status.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    UpdateResult verdict;
    if (ReplyBodyCap::passed(reply)) {
        verdict = UpdateResult::failed(LanguageManager::text(QStringLiteral("update.catalog_too_large"),
                                                             {ReplyBodyCap::jsonReply / (1024 * 1024)}));
    } else if (reply->error() != QNetworkReply::NoError && status == 0) {
        // The network layer's text is English only: the app's words, as a key worded where shown.
        verdict = UpdateResult::failed(RelayFailure::noReplyKey(reply->error()));
    } else if (status < 200 || status > 299) {
        // An error page is no catalogue: the check failed, nothing is up to date.
        verdict = UpdateResult::failed(LanguageManager::text(QStringLiteral("update.catalog_http_failed"), {status}));
    } else {
        // A large catalogue is read off this thread.
        auto parsing = RelayClient::readAside(reply->readAll(), [build = ownBuild(), host](const QByteArray &bytes) {
            return UpdateParser::parse(bytes, build, host);
        });
        verdict = co_await parsing;
        if (!self)
            co_return;
    }
    // A failed check leaves the unreadable marker in place, so the next check meets it again.
    if (unreadableMarker && verdict.kind != UpdateResult::Kind::Failed)
        PendingRestartMarker::clear();
    setResult(Result::from(verdict));
}
