/*
 * Keeps the account token in a file and moves an older keychain item into it. read tries the file
 * first and turns to the keychain only if the file gives no usable text; what it finds there goes
 * through save. save and clear both remove the old item, so it cannot come back as the token
 * later. Each of the three first asks CredentialAccessGuard about the path and does nothing if
 * refused.
 */
#include "RelayAuthTokenStore.h"

#include "CredentialAccessGuard.h"
#include "JWTClaims.h"

#include <WireCore/StrictUtf8.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/IsolatedKeychain.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/OutsideFileReader.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringList>

#include <sys/stat.h>

namespace {
IsolatedKeychain::Query legacyQuery()
{
    return {QString::fromLatin1(RelayAuthTokenStore::legacyService),
            QString::fromLatin1(RelayAuthTokenStore::legacyAccount)};
}

// An isolated instance leaves the old item alone.
void deleteLegacyItem()
{
    if (!DesktopIsolation::isIsolated())
        IsolatedKeychain::remove(legacyQuery());
}

// The pattern refuses texts such as "12a", and a number too large for 64 bits clears ok, so both
// give no value.
std::optional<int64_t> decimalInteger(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return int64_t(value);
}
} // namespace

namespace RelayAuthTokenStore {

QString folderPath()
{
    const QString home = qEnvironmentVariable("VORLIX_HOME");
    if (!home.isEmpty())
        return home;
    return QDir::homePath() + QStringLiteral("/.vorlix");
}

QString filePath() { return folderPath() + QLatin1Char('/') + QLatin1String(fileName); }

std::optional<QString> read()
{
    const QString path = filePath();
    if (!CredentialAccessGuard::permits(path))
        return std::nullopt;
    if (const OutsideFileReader::Result read = OutsideFileReader::readNow(path, 64 * 1024, OutsideFileReader::Links::Refuse);
        read.ok()) {
        // Empty text, or bytes that are not valid UTF-8, count as no token and fall through to the
        // keychain.
        if (const auto text = strictUtf8(read.bytes); text && !text->isEmpty())
            return text;
    }
    // An isolated instance relies on its file alone and stops before the old item.
    if (DesktopIsolation::isIsolated())
        return std::nullopt;
    QByteArray data;
    if (IsolatedKeychain::copyMatching(legacyQuery(), &data) == IsolatedKeychain::Success) {
        if (const auto text = strictUtf8(data); text && !text->isEmpty()) {
            // save may decline a token without an account id, yet the text is still returned to
            // this caller.
            save(*text);
            return text;
        }
    }
    deleteLegacyItem();
    return std::nullopt;
}

void save(const QString &token)
{
    const QString path = filePath();
    if (!CredentialAccessGuard::permits(path))
        return;
    // A token without a readable account id changes nothing: the file and the old item both stay
    // as they were.
    if (!userID(token))
        return;
    AtomicFileWriter::write(path, token.toUtf8(), 0600, 0700);
    ::chmod(QFile::encodeName(path).constData(), 0600);
    deleteLegacyItem();
}

void clear()
{
    const QString path = filePath();
    if (!CredentialAccessGuard::permits(path))
        return;
    QFile::remove(path);
    // Without this the next read would find the old item and restore the token just cleared.
    deleteLegacyItem();
}

// Takes the id from the middle piece and does not look at the expiry. Integers are tried first,
// "user_id" before "sub", and a text is accepted only in "sub". With "user_id" as the text "7" and
// "sub" as the text "42", the loop finds no integer and the result is 42.
std::optional<int64_t> userID(const QString &token)
{
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    const auto claims = JWTClaims::decodePiece(pieces.at(1));
    if (!claims)
        return std::nullopt;
    for (const char *key : {"user_id", "sub"}) {
        const auto it = claims->find(key);
        // An integer above the signed 64-bit maximum ends the search with no value instead of
        // wrapping to a negative id; the next key is not tried.
        if (it != claims->end() && (it->is_number_integer()))
            return it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX)
                       ? std::nullopt
                       : std::optional<int64_t>(it->get<int64_t>());
    }
    const auto sub = claims->find("sub");
    if (sub != claims->end() && sub->is_string()) {
        const QString text = QString::fromStdString(sub->get<std::string>());
        if (!text.isEmpty())
            return decimalInteger(text);
    }
    return std::nullopt;
}

} // namespace RelayAuthTokenStore
