/*
 * Gathers the build's facts into a dictionary and derives labels from it. Some facts are
 * compile-time macros, while the revision and time come from a stamp set at run time. The
 * functions without arguments build a fresh dictionary and hand it to their overloads, which work
 * on any map.
 */
#include "AppVersionInfo.h"

namespace {

// A missing key and a value that is not a string both give the fallback.
QString stringOr(const QVariantMap &info, const char *key, const QString &fallback = {})
{
    const QVariant value = info.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString)
        return fallback;
    return value.toString();
}

struct BuildStamp {
    QString sha;
    QString time;
};

// A local static is constructed on first use, so the stamp can be set during static
// initialisation, whatever order the globals are constructed in.
BuildStamp &buildStamp()
{
    static BuildStamp stamp;
    return stamp;
}

} // namespace

namespace AppVersionInfo {

void setBuildStamp(const char *sha, const char *time)
{
    buildStamp() = {QString::fromUtf8(sha), QString::fromUtf8(time)};
}

QVariantMap infoDictionary()
{
    // Each macro the build leaves undefined leaves its key out, so readers can tell an unstated
    // fact from a stated one.
    QVariantMap info;
#ifdef VORLIX_APP_VERSION
    info.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral(VORLIX_APP_VERSION));
#endif
#ifdef VORLIX_APP_BUILD
    info.insert(QStringLiteral("CFBundleVersion"), QStringLiteral(VORLIX_APP_BUILD));
#endif
#ifdef VORLIX_BUILD_CHANNEL
    info.insert(QStringLiteral("VorlixBuildChannel"), QStringLiteral(VORLIX_BUILD_CHANNEL));
#endif
    if (!buildStamp().sha.isEmpty())
        info.insert(QStringLiteral("VorlixBuildSHA"), buildStamp().sha);
    if (!buildStamp().time.isEmpty())
        info.insert(QStringLiteral("VorlixBuildTime"), buildStamp().time);
#ifdef VORLIX_BUNDLE_IDENTIFIER
    info.insert(QStringLiteral("CFBundleIdentifier"), QStringLiteral(VORLIX_BUNDLE_IDENTIFIER));
#endif
    return info;
}

QString version(const QVariantMap &info) { return stringOr(info, "CFBundleShortVersionString"); }
QString build(const QVariantMap &info) { return stringOr(info, "CFBundleVersion"); }
QString buildChannel(const QVariantMap &info) { return stringOr(info, "VorlixBuildChannel"); }
QString buildSHA(const QVariantMap &info) { return stringOr(info, "VorlixBuildSHA"); }
QString buildTime(const QVariantMap &info) { return stringOr(info, "VorlixBuildTime"); }

QString versionLabel(const QVariantMap &info)
{
    const QString v = version(info);
    // A build number alone makes no label.
    if (v.isEmpty())
        return {};
    return v + QStringLiteral(" (") + build(info) + QLatin1Char(')');
}

std::optional<QString> buildMarker(const QVariantMap &info)
{
    const QString sha = buildSHA(info);
    // The revision is required: a time without it gives none, and a revision without a time stands
    // alone.
    if (sha.isEmpty())
        return std::nullopt;
    const QString time = buildTime(info);
    if (time.isEmpty())
        return sha;
    return sha + QLatin1Char(' ') + time;
}

QString version() { return version(infoDictionary()); }
QString build() { return build(infoDictionary()); }
QString buildChannel() { return buildChannel(infoDictionary()); }
QString buildSHA() { return buildSHA(infoDictionary()); }
QString buildTime() { return buildTime(infoDictionary()); }
QString versionLabel() { return versionLabel(infoDictionary()); }
std::optional<QString> buildMarker() { return buildMarker(infoDictionary()); }

std::optional<QString> bundleIdentifier()
{
    const QVariantMap info = infoDictionary();
    // Checking for the key keeps an absent identifier (none) apart from one stated as empty text.
    if (!info.contains(QStringLiteral("CFBundleIdentifier")))
        return std::nullopt;
    return stringOr(info, "CFBundleIdentifier");
}

} // namespace AppVersionInfo
