/*
 * Splits a multipart/form-data body into its parts by plain byte search. parse() gets the boundary
 * through boundaryOf(), then moves one cursor over the body, which stands at the first header of a
 * part at the start of each pass. The parts are returned only once the closing boundary is
 * reached, so a body that breaks off gives none of them.
 */
#include "RelayMultipartForm.h"

namespace {

// The value of `key="..."` in a Content-Disposition line.
std::optional<QByteArray> dispositionValue(const QByteArray &line, const QByteArray &key)
{
    // The leading "; " keeps a search for name from hitting the end of filename: in `form-data;
    // filename="a"; name="b"` it finds b.
    const QByteArray marker = "; " + key + "=\"";
    const qsizetype at = line.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + marker.size();
    const qsizetype end = line.indexOf('"', start);
    if (end < 0)
        return std::nullopt;
    return line.mid(start, end - start);
}

} // namespace

namespace RelayMultipartForm {

std::optional<QByteArray> boundaryOf(const QByteArray &contentType)
{
    const QByteArray prefix = "multipart/form-data; boundary=";
    if (!contentType.startsWith(prefix) || contentType.size() == prefix.size())
        return std::nullopt;
    return contentType.mid(prefix.size());
}

std::optional<QList<Part>> parse(const QByteArray &contentType, const QByteArray &body)
{
    const auto boundary = boundaryOf(contentType);
    if (!boundary)
        return std::nullopt;
    const QByteArray opening = "--" + *boundary + "\r\n";
    // The line break before a boundary belongs to the separator, so data that ends in its own line
    // break keeps it.
    const QByteArray separator = "\r\n--" + *boundary;
    if (!body.startsWith(opening))
        return std::nullopt;
    QList<Part> parts;
    qsizetype at = opening.size();
    for (;;) {
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0)
            return std::nullopt;
        Part part;
        for (const QByteArray &line : body.mid(at, headersEnd - at).split('\n')) {
            // The last header line has no '\r' left, because headersEnd stands before its line
            // break.
            const QByteArray header = line.endsWith('\r') ? line.chopped(1) : line;
            if (header.startsWith("Content-Disposition: form-data")) {
                const auto name = dispositionValue(header, "name");
                if (!name)
                    return std::nullopt;
                part.name = *name;
                part.fileName = dispositionValue(header, "filename");
            } else if (header.startsWith("Content-Type: ")) {
                part.contentType = header.mid(14);
            }
        }
        const qsizetype dataStart = headersEnd + 4;
        const qsizetype dataEnd = body.indexOf(separator, dataStart);
        if (dataEnd < 0)
            return std::nullopt;
        part.data = body.mid(dataStart, dataEnd - dataStart);
        parts.append(std::move(part));
        at = dataEnd + separator.size();
        // The closing mark must also end the body; bytes after it make the whole body unreadable.
        if (body.mid(at) == "--\r\n")
            return parts;
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
    }
}

} // namespace RelayMultipartForm
