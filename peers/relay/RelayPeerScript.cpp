/*
 * Turns a JSON script into routes on a RelayPeer. load() registers the entries of "routes" in
 * order, each as a stream with its events or as a fixed reply, and then passes "devices" to
 * loadDevices(). The first bad entry ends the run with an error text, and the routes registered
 * before it stay in place. As the peer prefers the newest matching route, a later entry overrides
 * an earlier one.
 */
#include "RelayPeerScript.h"

#include "RelayDevicePeer.h"
#include "RelayPeer.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace RelayPeerScript {

namespace {

QString loadDevices(RelayPeer &peer, const nlohmann::json &devices)
{
    if (!devices.is_object())
        return QStringLiteral("\"devices\" must be an object");
    // Lives as long as the peer.
    auto *served = new RelayDevicePeer(peer);
    // Connected before the records are read, so the early error returns below leave nothing
    // unowned. The signal comes from the QObject destructor, when the RelayPeer part is already
    // gone.
    QObject::connect(&peer, &QObject::destroyed, [served] { delete served; });
    served->setDaemonToken(QByteArray::fromStdString(devices.value("daemonToken", std::string())));
    served->setAccountToken(QByteArray::fromStdString(devices.value("accountToken", std::string())));
    // One time, in milliseconds, shared by the pending requests that give no "requestedAt".
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto &r : devices.value("pending", nlohmann::json::array())) {
        // The null default makes a missing "requestId" fail is_string() just as a wrong type does.
        if (!r.is_object() || !r.value("requestId", nlohmann::json()).is_string())
            return QStringLiteral("devices.pending: every request needs a \"requestId\" text");
        served->addPending(RelayDevicePeer::pendingRequest(QString::fromStdString(r["requestId"].get<std::string>()),
                                                           QString::fromStdString(r.value("deviceName", std::string("Phone"))),
                                                           r.value("requestedAt", now), r));
    }
    // Collected first and handed over in one call, so a bad record means setDevices() is not
    // reached; pending requests are added one at a time.
    nlohmann::json approved = nlohmann::json::array();
    for (const auto &d : devices.value("approved", nlohmann::json::array())) {
        if (!d.is_object() || !d.value("deviceId", nlohmann::json()).is_string())
            return QStringLiteral("devices.approved: every device needs a \"deviceId\" text");
        approved.push_back(RelayDevicePeer::approvedDevice(QString::fromStdString(d["deviceId"].get<std::string>()),
                                                           QString::fromStdString(d.value("deviceName", std::string("Computer"))),
                                                           d));
    }
    served->setDevices(approved);
    return {};
}

} // namespace

QString load(RelayPeer &peer, const QByteArray &scriptJson)
{
    // Parsing without exceptions gives a discarded value for broken JSON, which is_object() then
    // rejects.
    const auto script = nlohmann::json::parse(scriptJson.constBegin(), scriptJson.constEnd(), nullptr, false);
    if (!script.is_object() || !script.contains("routes") || !script["routes"].is_array())
        return QStringLiteral("the script must be an object with a \"routes\" array");
    int index = 0;
    for (const auto &r : script["routes"]) {
        // Counts from 0 for the error text: a second entry without a path reports "routes[1]".
        const QString where = QStringLiteral("routes[%1]").arg(index++);
        if (!r.is_object() || !r.value("path", nlohmann::json()).is_string())
            return where + QStringLiteral(": needs a \"path\" text");
        const QByteArray method = QByteArray::fromStdString(r.value("method", std::string("GET")));
        const QByteArray path = QByteArray::fromStdString(r["path"].get<std::string>());
        const int status = r.value("status", 200);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (r.contains("headers") && r["headers"].is_object()) {
            for (auto it = r["headers"].begin(); it != r["headers"].end(); ++it) {
                // Values that are not text are skipped without an error: "Retry-After": "5" is
                // sent, "Retry-After": 5 is not.
                if (it.value().is_string())
                    headers.append(qMakePair(QByteArray::fromStdString(it.key()),
                                             QByteArray::fromStdString(it.value().get<std::string>())));
            }
        }
        // A stream entry ends in `continue`, so its "json", "body", "delayMs" and "drop" are not
        // read.
        if (r.value("stream", false)) {
            // The default applies only when no header was taken over; a script that sets some
            // other header must give the Content-Type as well.
            if (headers.isEmpty())
                headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/event-stream")));
            peer.stream(method, path, status, headers);
            QList<QPair<QByteArray, QByteArray>> events;
            if (r.contains("events") && r["events"].is_array()) {
                for (const auto &e : r["events"]) {
                    if (!e.is_object())
                        continue;
                    events.append(qMakePair(QByteArray::fromStdString(e.value("event", std::string())),
                                            QByteArray::fromStdString(e.value("data", std::string()))));
                }
            }
            QObject::connect(&peer, &RelayPeer::streamOpened, &peer, [events, method, path](RelayPeerStream *s) {
                const QByteArray &seen = s->request().encodedPath;
                const bool pathMatches = path.endsWith('*') ? seen.startsWith(path.chopped(1)) : seen == path;
                if ((s->request().method != method && method != "*") || !pathMatches)
                    return;
                // The pairs hold the event name first, while sendEvent() takes the data first.
                for (const auto &e : events)
                    s->sendEvent(e.second, e.first);
            });
            continue;
        }
        RelayPeerReply reply;
        reply.status = status;
        reply.headers = headers;
        // "json" wins over "body" and brings its Content-Type; a text body gets none unless the
        // script names it.
        if (r.contains("json")) {
            reply.body = QByteArray::fromStdString(r["json"].dump());
            reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        } else if (r.contains("body") && r["body"].is_string()) {
            reply.body = QByteArray::fromStdString(r["body"].get<std::string>());
        }
        reply.delayMs = r.value("delayMs", 0);
        reply.dropConnection = r.value("drop", false);
        peer.on(method, path, reply);
    }
    if (script.contains("devices"))
        return loadDevices(peer, script["devices"]);
    return {};
}

} // namespace RelayPeerScript
