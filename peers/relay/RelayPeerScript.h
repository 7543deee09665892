#pragma once

#include <QString>

class RelayPeer;

// Loads routes into a relay peer from a JSON script, for manual runs:
// {"routes": [{"method": "GET", "path": "/api/auth/me", "status": 200,
//              "headers": {"Retry-After": "5"}, "json": {...} | "body": "text",
//              "delayMs": 0, "drop": false,
//              "events": [{"event": "inbox-message", "data": "{}"}], "stream": true}]}
// A route with "stream" true answers with a text/event-stream, sends its
// "events" and stays open. An optional "devices" object serves the device
// approval endpoints (RelayDevicePeer) for as long as the peer lives:
// {"devices": {"daemonToken": "...", "accountToken": "...",
//              "pending": [{"requestId": "r1", "deviceName": "Ana's phone", ...}],
//              "approved": [{"deviceId": "d1", "deviceName": "Studio", ...}]}}
// (each record's fields not given take RelayDevicePeer's plain values).
// Returns an error text, or the empty text on success.
namespace RelayPeerScript {
QString load(RelayPeer &peer, const QByteArray &scriptJson);
}
