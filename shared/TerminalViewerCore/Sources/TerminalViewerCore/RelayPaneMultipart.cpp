/*
 * Builds multipart/form-data bodies in memory by appending parts to one byte array. Both body
 * builders start with the shared text fields, add their binary parts and finish with the closing
 * delimiter. The boundary comes from the caller, who must name the same one in the Content-Type
 * header.
 */
#include "RelayPaneMultipart.h"

#include <WireCore/StrictBase64.h>

#include <QUuid>

namespace {

void appendTextField(QByteArray &body, const QByteArray &boundary, const char *name, const QString &value)
{
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value.toUtf8()
            + "\r\n";
}

QByteArray textFields(const QByteArray &boundary, const QString &paneId, int64_t daemonId, const QString &text)
{
    QByteArray body;
    appendTextField(body, boundary, "paneId", paneId);
    appendTextField(body, boundary, "daemonId", QString::number(daemonId));
    appendTextField(body, boundary, "text", text);
    return body;
}

} // namespace

namespace RelayPaneMultipart {

std::optional<QByteArray> imageBody(const QByteArray &boundary, const QString &paneId, int64_t daemonId,
                                    const QString &text, const QList<ImageAttachment> &images)
{
    QByteArray body = textFields(boundary, paneId, daemonId, text);
    for (qsizetype i = 0; i < images.size(); ++i) {
        const ImageAttachment &image = images.at(i);
        // One image that does not decode drops the whole body, so the caller never gets a partial
        // set.
        const auto bytes = strictBase64(image.base64);
        if (!bytes)
            return std::nullopt;
        const QByteArray ext = image.ext.toUtf8();
        // The registered media type is image/jpeg, so "jpg" gives attachment-0.jpg with
        // image/jpeg, while "png" serves as both extension and subtype.
        const QByteArray subtype = image.ext == QLatin1String("jpg") ? QByteArray("jpeg") : ext;
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"attachment-"
                + QByteArray::number(i) + "." + ext + "\"\r\nContent-Type: image/" + subtype + "\r\n\r\n" + *bytes
                + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

QByteArray fileBody(const QByteArray &boundary, const QString &paneId, int64_t daemonId, const QString &text,
                    const QString &fileName, const QByteArray &bytes)
{
    QByteArray body = textFields(boundary, paneId, daemonId, text);
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\""
            + safeFileName(fileName).toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes;
    // The leading line break belongs to the delimiter and not to the file, so the content arrives
    // with its exact length.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

QString safeFileName(QString name)
{
    // Each character is replaced by one other, so a"b.txt becomes a_b.txt; left in, these could
    // end the quoted name or the header line early.
    for (QChar &c : name) {
        if (c == u'\\' || c == u'"' || c == u'\r' || c == u'\n')
            c = u'_';
    }
    return name;
}

QByteArray newBoundary(const char *prefix)
{
    return QByteArray(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

} // namespace RelayPaneMultipart
