/*
 * Finds the daemon token by scanning a small env file line by line. read() goes through the access
 * guard, a size-limited file read and strict UTF-8 decoding in turn, and gives nullopt as soon as
 * one fails.
 */
#include "DaemonTokenStore.h"

#include "CredentialAccessGuard.h"
#include "RelayAuthTokenStore.h"

#include <Platform/OutsideFileReader.h>

#include <WireCore/StrictUtf8.h>
#include <QFile>
#include <QStringConverter>
#include <QStringList>

namespace DaemonTokenStore {

QString envFilePath() { return RelayAuthTokenStore::folderPath() + QStringLiteral("/daemon/.env"); }

std::optional<QString> read()
{
    const QString path = envFilePath();
    // Has to come before the read, so that a test host does not open the real file.
    if (!CredentialAccessGuard::permits(path))
        return std::nullopt;
    const OutsideFileReader::Result read = OutsideFileReader::readNow(path, 64 * 1024, OutsideFileReader::Links::Refuse);
    if (!read.ok())
        return std::nullopt;
    const auto decoded = strictUtf8(read.bytes);
    if (!decoded)
        return std::nullopt;
    const QString &text = *decoded;
    static const QLatin1String prefix("DAEMON_TOKEN=");
    for (const QString &raw : text.split(QLatin1Char('\n'), Qt::KeepEmptyParts)) {
        qsizetype start = 0;
        qsizetype end = raw.size();
        // Trims spaces and tabs at the line's ends only: "  DAEMON_TOKEN=abc " gives "abc", but a
        // space right after the equals sign stays in the value.
        while (start < end && (raw.at(start) == QLatin1Char(' ') || raw.at(start) == QLatin1Char('\t')))
            ++start;
        while (end > start && (raw.at(end - 1) == QLatin1Char(' ') || raw.at(end - 1) == QLatin1Char('\t')))
            --end;
        const QString line = raw.mid(start, end - start);
        if (!line.startsWith(prefix))
            continue;
        const QString value = line.mid(prefix.size());
        // The first matching line decides, so an empty value ends the search even if a later line
        // holds a token.
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace DaemonTokenStore
