/*
 * Finds the daemon token in an env file: read() loads the bytes within a size limit, decodes them
 * strictly as UTF-8 and hands the text to parse(). Any step that fails gives no token.
 */
#include "LocalDaemonToken.h"

#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/OutsideFileReader.h>

#include <QFile>
#include <QStringDecoder>

namespace LocalDaemonToken {

namespace {

constexpr qint64 kMaxEnvBytes = 1024 * 1024;

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isHorizontalBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

std::optional<QString> parse(const QString &envText)
{
    const QLatin1String prefix(linePrefix);
    qsizetype start = 0;
    const qsizetype size = envText.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && !isLineBreak(envText.at(end)))
            ++end;
        const QStringView line = QStringView(envText).mid(start, end - start);
        // Skips the line break itself. In a CR LF pair the LF then ends an empty line, which fails
        // the prefix test and does no harm.
        start = end + 1;
        if (!line.startsWith(prefix))
            continue;
        QStringView value = line.mid(prefix.size());
        while (!value.isEmpty() && isHorizontalBlank(value.front()))
            value = value.mid(1);
        while (!value.isEmpty() && isHorizontalBlank(value.back()))
            value.chop(1);
        // The first line with the prefix decides: an empty value ends the search even if a later
        // line holds a token.
        if (value.isEmpty())
            return std::nullopt;
        return value.toString();
    }
    return std::nullopt;
}

QString filePath()
{
    return VorlixIdentity::resolveHome() + QStringLiteral("/daemon/.env");
}

std::optional<QString> read()
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(filePath(), kMaxEnvBytes, OutsideFileReader::Links::Refuse);
    if (!read.ok())
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error rather than input to be continued.
    // The conversion happens when the QString is made, so hasError() means something only after
    // that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(read.bytes);
    if (decoder.hasError())
        return std::nullopt;
    return parse(text);
}

} // namespace LocalDaemonToken
