#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Encoding of outside values placed in relay paths and queries. Every path
// value (an id, a slug, a token) goes through segment(); every query value
// through queryValue() or query(). Nothing else is needed to keep a value from
// changing which endpoint a request reaches.
namespace RelayPath {

// The value as exactly one path segment: every character but the unreserved
// ones (letters, digits, "-", ".", "_", "~") is percent-encoded, "/", "?", "#"
// and "%" included. Throws RelayError (status -1, "invalid path segment") for
// "", "." and "..", which would name another path.
QString segment(const QString &value);

// The value as one query key or value: "&", "=", "?", "+", "#" and every other
// reserved character percent-encoded.
QString queryValue(const QString &value);

// "k1=v1&k2=v2", each key and value encoded with queryValue(), in order.
QString query(const QList<QPair<QString, QString>> &items);

} // namespace RelayPath
