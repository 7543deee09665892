#pragma once

#include "ActiveRemoteTarget.h"
#include "PaneContentSource.h"
#include "RelayPaneRemoteError.h"
#include "RemoteRoster.h"

#include <ControlPlaneCore/FileSendResult.h>
#include <ControlPlaneCore/ImageSending.h>

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class RelayClient;
struct RelayRequest;
struct RelayResponse;

// Reads and drives the panes of another machine of the account through the
// relay's pane endpoints, with the account's bearer token: lists the panes,
// takes a text snapshot of one, types text or a key into it, uploads images or
// a file. Immutable and cacheless: every call builds and sends its own request
// (15 s time-out, 30 s for files). Pane ids may be given raw ("%3") or
// namespaced ("d42/%3"); the relay always gets the raw id, and a namespaced id
// of another daemon than the target's is refused (badResponse) rather than
// sent to this machine's pane of the same number.
//
// Errors: RelayPaneRemoteError from the status check, RelayTransportError as
// the network reports it, RelayDecodingError for a roster that does not read.
class RelayPaneSource final : public PaneContentSource, public ImageSending {
public:
    using RemoteError = RelayPaneRemoteError;
    using RemoteRoster = ::RemoteRoster;
    using Bearer = std::function<std::optional<QString>()>;
    // The fraction of the file sent so far, 0 to 1.
    using Progress = std::function<void(double)>;

    static constexpr int requestTimeoutMs = 15000;
    static constexpr int fileRequestTimeoutMs = 30000;

    // A null session means the calling thread's shared one.
    RelayPaneSource(QUrl baseURL, ActiveRemoteTarget target, Bearer bearer, QNetworkAccessManager *session = nullptr);

    const QUrl &baseURL() const { return m_baseURL; }
    const ActiveRemoteTarget &target() const { return m_target; }

    QCoro::Task<RemoteRoster> listPanes() const;
    using PaneContentSource::captureContent;
    QCoro::Task<QString> captureContent(QString paneId) override;
    QCoro::Task<void> sendText(QString paneId, QString text, std::optional<QUuid> clientRequestId = std::nullopt) const;
    QCoro::Task<void> sendKey(QString paneId, QString key) const;
    QCoro::Task<ImageSendResult> sendImage(QString paneId, QList<ImageAttachment> images, QString text,
                                           CancellationToken cancel = {}) override;
    // fileURL must be a local file; it is read whole before sending, on the
    // thread pool: a regular file of at most the upload limit, else the call
    // throws before any request.
    QCoro::Task<FileSendResult> sendFile(QString paneId, QUrl fileURL, QString text, Progress onProgress = {}) const;
    // The same upload of bytes already read, under `fileName`.
    QCoro::Task<FileSendResult> sendFileData(QString paneId, QString fileName, QByteArray bytes, QString text,
                                             Progress onProgress = {}) const;

    // "d", the target's daemon id, "/" and the raw id.
    QString namespacedPaneId(const QString &rawId) const;
    // The id without a "d<number>/" prefix; unchanged when it has none.
    static QString rawPaneId(const QString &paneId);
    // A reply's "X-Resolved-Daemon-Id": a signed decimal, else none.
    static std::optional<int64_t> parseResolvedDaemonId(const QByteArray &value);
    // The status check every reply passes before anything is read.
    static void assertOK(const RelayResponse &response);

private:
    // The raw id to send; throws badResponse for another daemon's namespaced id.
    QString requestPaneId(const QString &paneId) const;
    RelayClient transport() const;
    RelayRequest get(const QString &path, QList<QPair<QString, QString>> query) const;
    RelayRequest post(const QString &path, const QByteArray &body, const QByteArray &contentType, int timeoutMs) const;

    QUrl m_baseURL;
    ActiveRemoteTarget m_target;
    Bearer m_bearer;
    QNetworkAccessManager *m_session;
};
