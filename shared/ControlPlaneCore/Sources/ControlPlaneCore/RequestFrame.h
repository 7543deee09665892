#pragma once

#include "JSONValue.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One request line to the daemon: {"id", "zav", "args", "token"?}.
struct RequestFrame {
    QString id;
    QString zav;
    JSONValue::Object args;
    std::optional<QString> token;  // left out of the line when absent

    // A fresh request id: a random UUID in upper-case canonical form.
    static QString newId();

    // The compact JSON text of the frame, without the LF. Throws
    // JSONEncodingError for a value with no JSON form, or ControlPlaneError
    // (protocol error "request frame not UTF-8 encodable").
    QByteArray encode() const;

    // The cancel line of a stream, assembled as text: {"id":"<id>","zav":"cancel"}.
    static QByteArray cancelLine(const QString &id);
};
