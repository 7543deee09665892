/*
 * Finds, reads and removes the marker that names the build waiting for a restart. Existence and
 * content are separate questions: the marker can exist while its target build is none.
 */
#include "PendingRestartMarker.h"

#include "UpdateMarkerFolder.h"

#include <Platform/OutsideFileReader.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace PendingRestartMarker {

QString path()
{
    return UpdateMarkerFolder::file(QLatin1String(fileName));
}

bool exists()
{
    // QFileInfo::exists follows links and is false for a broken one, so the link itself is tested
    // too.
    return QFileInfo::exists(path()) || QFileInfo(path()).isSymLink();
}

std::optional<int64_t> targetBuild()
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(path(), 64 * 1024);
    if (!read.ok())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(read.bytes);
    // The error state is set by the conversion above, so it has to be asked afterwards.
    if (decoder.hasError())
        return std::nullopt;
    return parseTargetBuild(text);
}

std::optional<int64_t> parseTargetBuild(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    const QString trimmed = text.trimmed();
    if (!shape.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok, 10);
    // The pattern does not limit the length: 9223372036854775808 matches but overflows, so it
    // gives none, while "+42" with a line feed gives 42.
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

void clear()
{
    QFile::remove(path());
}

} // namespace PendingRestartMarker
