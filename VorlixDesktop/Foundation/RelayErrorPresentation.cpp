#include "RelayErrorPresentation.h"


#include <DesktopIsolationCore/VorlixIdentity.h>
#include <DeviceApprovalCore/RelayErrorExplainer.h>
#include <Foundation/LanguageManager.h>
#include <Platform/OutsideFileReader.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace RelayErrorPresentation {

namespace {

QString localized(const QString &key, const QString &english)
{
    const QString text = LanguageManager::text(key);
    return text == key ? english : text;
}

} // namespace

bool thisMacIsRegistered()
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(
        VorlixIdentity::resolveHome() + QStringLiteral("/daemon/.env"), 64 * 1024, OutsideFileReader::Links::Refuse);
    if (!read.ok())
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(read.bytes);
    if (decoder.hasError())
        return false;
    static const QRegularExpression newline(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{0085}\\x{000B}\\x{000C}]"));
    for (const QString &line : text.split(newline, Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("DAEMON_TOKEN=")) && line.size() > 13)
            return true;
    }
    return false;
}

QString actionTitleKey(RelayErrorAction action)
{
    // The raw value's words, joined by "_" as every text key's are ("openDevices": "open_devices").
    QString key = QStringLiteral("relay_error.action.");
    for (const QChar c : relayErrorActionRawValue(action)) {
        if (c.isUpper())
            key += QLatin1Char('_');
        key += c.toLower();
    }
    return key;
}

std::optional<RelayErrorExplanation> explain(int status, const QString &errorText, bool registered)
{
    // A 401 is an expired sign-in unless its words name another rule (a
    // daemon's token the relay does not know, say); a 403 without words (a
    // refused terminal attach has none) is a device the account does not approve.
    if (auto byWords = RelayErrorExplainer::explain(errorText, registered))
        return byWords;
    if (status == 401)
        return RelayErrorExplainer::explain(QStringLiteral("session expired"), registered);
    if (status == 403 && errorText.trimmed().isEmpty())
        return RelayErrorExplainer::explain(QStringLiteral("device_not_approved"), registered);
    return std::nullopt;
}

QString sentence(const RelayErrorExplanation &explanation)
{
    return RelayErrorExplainer::fill(localized(explanation.messageKey, explanation.englishMessage),
                                     explanation.arguments);
}

} // namespace RelayErrorPresentation
