/*
 * Gives the account tests fixed relay addresses, a way to reset stored defaults, access to the
 * daemon's .env file and fake sign-in tokens. The environment variables, defaults and .env file
 * are shared by the whole test process and outlast a test, so a test that changes them has to
 * reset them itself.
 */
#pragma once

// Shared helpers of the account tests.

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace AccountTestSupport {

inline const QString globalBase = QStringLiteral("https://global.relay.test");
inline const QString chinaBase = QStringLiteral("https://china.relay.test");

inline void useBuiltInBases(const QString &global = globalBase, const QString &china = chinaBase)
{
    qputenv("VORLIX_RELAY_GLOBAL_BASE", global.toUtf8());
    qputenv("VORLIX_RELAY_CHINA_BASE", china.toUtf8());
}

inline void clearDefaults(const QStringList &keys)
{
    for (const QString &key : keys)
        DesktopIsolation::defaults().remove(key);
}

inline QString dotEnvPath()
{
    return VorlixIdentity::resolveHome() + QStringLiteral("/daemon/.env");
}

inline void writeDotEnv(const QByteArray &contents)
{
    QDir().mkpath(VorlixIdentity::resolveHome() + QStringLiteral("/daemon"));
    QFile file(dotEnvPath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(contents);
}

// A missing file and an empty one both come back as an empty array, so a caller can't tell them
// apart by the result.
inline QByteArray readDotEnv()
{
    QFile file(dotEnvPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void removeDotEnv()
{
    QFile::remove(dotEnvPath());
}

// An unsigned token whose claims carry the user id (the relay signs real ones).
inline QString tokenFor(qint64 userId, const QString &salt = QStringLiteral("a"))
{
    const auto part = [](const QByteArray &json) {
        return json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QByteArray header = part(R"({"alg":"HS256","typ":"JWT"})");
    // The salt only makes tokens of one user differ as text: tokenFor(42) and tokenFor(42,
    // "enrolled") carry the same user_id but compare unequal.
    QJsonObject claims{{QStringLiteral("user_id"), userId}, {QStringLiteral("salt"), salt}};
    const QByteArray payload = part(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(header + '.' + payload + '.' + part("signature"));
}

} // namespace AccountTestSupport
