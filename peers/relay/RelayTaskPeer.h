#pragma once

#include "RelayPeerReply.h"
#include "RelayPeerRequest.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class RelayPeer;

// The relay's task board on a relay peer: a list of task objects (the wire
// records, kept as given) that the endpoints read and change. Served:
//   GET    /api/tasks?scope=active&type=demand   {"tasks":[...],"meta":{total,limit,truncated}}
//   GET    /api/tasks/<id>/events                 {"events":[...]} (setEvents)
//   GET    /api/tasks/<id>?include=children       {"tasks":[the task, its children]}
//   PATCH  /api/tasks/<id>  {"status"}            sets the status
//          {"action":"verify"}                    verified, its children too
//          {"action":"reopen","note"?,"images"?}  needs_fix with the note; each image
//                                                 {"base64","ext"} is kept and listed in the
//                                                 task's "images" as /api/tasks/<id>/images/<n>.<ext>
//   DELETE /api/tasks/<id>                        the task and its children go
//   GET    /api/tasks/<id>/images/<file>          the image's bytes
// The id is the path segment percent-decoded, so an id holding "/" or "?"
// arrives as one segment or not at all. Every request needs "Authorization:
// Bearer <token>" when a token is set (401 otherwise); an unknown task is 404,
// a body that does not read 400; a method set to fail answers as told. What arrived is recorded by the relay peer;
// the changes accepted are kept here too, in order.
class RelayTaskPeer {
public:
    struct Change {
        QByteArray method;  // "PATCH" or "DELETE"
        QString taskId;
        nlohmann::json body;  // null for a delete
    };

    // Installs the routes on `peer` (which must outlive this object).
    explicit RelayTaskPeer(RelayPeer &peer);

    void setBearerToken(std::optional<QByteArray> token) { m_token = std::move(token); }
    void setTasks(const nlohmann::json &tasks);
    nlohmann::json tasks() const { return m_tasks; }
    // The feed's "meta"; none leaves it out.
    void setMeta(std::optional<nlohmann::json> meta);
    void setEvents(const QString &taskId, const nlohmann::json &events);
    void setImage(const QString &path, const QByteArray &bytes);
    // Every request of that method answers `reply` (none: served again).
    void setFailure(const QByteArray &method, std::optional<RelayPeerReply> reply);
    // The task of that id, or null.
    nlohmann::json task(const QString &taskId) const;
    const QList<Change> &changes() const { return m_changes; }
    // The bytes of an image a reopen sent (decoded), by its path.
    QByteArray image(const QString &path) const { return m_images.value(path); }

private:
    RelayPeerReply route(const RelayPeerRequest &request);
    RelayPeerReply change(const QString &taskId, const RelayPeerRequest &request);
    int indexOf(const QString &taskId) const;
    RelayPeerReply listReply() const;

    nlohmann::json m_tasks = nlohmann::json::array();
    std::optional<nlohmann::json> m_meta;
    // The list's reply, until the tasks change.
    std::optional<RelayPeerReply> m_listReply;
    QMap<QString, nlohmann::json> m_events;
    QMap<QString, QByteArray> m_images;
    QMap<QByteArray, RelayPeerReply> m_failures;
    QList<Change> m_changes;
    std::optional<QByteArray> m_token;
};
