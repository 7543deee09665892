#pragma once

#include <ControlPlaneCore/ImageAttachment.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The multipart bodies of the relay's image and file uploads, byte for byte:
// the text fields "paneId", "daemonId" and "text" in that order, then one
// "image" part per image ("attachment-<i>.<ext>", image/<subtype>) or one
// "file" part (application/octet-stream).
namespace RelayPaneMultipart {

// None when an image is not strict base64 (nothing may be sent then).
std::optional<QByteArray> imageBody(const QByteArray &boundary, const QString &paneId, int64_t daemonId,
                                    const QString &text, const QList<ImageAttachment> &images);
QByteArray fileBody(const QByteArray &boundary, const QString &paneId, int64_t daemonId, const QString &text,
                    const QString &fileName, const QByteArray &bytes);

// A file name safe inside the quoted disposition: backslash, double quote,
// carriage return and line feed become "_".
QString safeFileName(QString name);

// "<prefix>" followed by a new UUID in its 36-character upper-case form.
QByteArray newBoundary(const char *prefix);

} // namespace RelayPaneMultipart
