/*
 * Turns a platform's raw text into a label and an icon name. Matching is exact and case-sensitive,
 * and both methods end in a fallback, so an unlisted text still gets something to show.
 */
#include "DevicePlatform.h"

namespace {
// Any character that is neither letter nor digit is kept and starts a new word; the rest of a word
// is lowered. "linux-arm64" becomes "Linux-Arm64", and "iOS", which does not match "ios", becomes
// "Ios".
QString capitalised(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool startOfWord = true;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            out += startOfWord ? c.toUpper() : c.toLower();
            startOfWord = false;
        } else {
            out += c;
            startOfWord = true;
        }
    }
    return out;
}
} // namespace

QString DevicePlatform::displayName() const
{
    if (rawValue == QLatin1String("ios"))
        return QStringLiteral("iPhone/iPad");
    if (rawValue == QLatin1String("android"))
        return QStringLiteral("Android");
    // This app's own platform on the wire stays "macos"; a person sees a computer.
    if (rawValue == QLatin1String("macos"))
        return QStringLiteral("Computer");
    if (rawValue == QLatin1String("windows"))
        return QStringLiteral("Windows");
    if (rawValue == QLatin1String("web"))
        return QStringLiteral("Web browser");
    // Needed before the fallback, which would return an empty label for an empty text.
    if (rawValue.isEmpty())
        return QStringLiteral("Unknown device");
    return capitalised(rawValue);
}

QString DevicePlatform::sfSymbolName() const
{
    if (rawValue == QLatin1String("ios"))
        return QStringLiteral("iphone");
    if (rawValue == QLatin1String("android"))
        return QStringLiteral("candybarphone");
    if (rawValue == QLatin1String("macos"))
        return QStringLiteral("desktopcomputer");
    if (rawValue == QLatin1String("windows"))
        return QStringLiteral("pc");
    if (rawValue == QLatin1String("web"))
        return QStringLiteral("globe");
    return QStringLiteral("questionmark.circle");
}
