/*
 * Turns the bytes of a release catalog into one verdict. parse() decodes the entries, picks the
 * newest stable one and builds its download address from the host. Only then are builds compared,
 * so an unusable address gives a failure even when this app is current. Nothing is kept between
 * calls.
 */
#include "UpdateParser.h"

#include <nlohmann/json.hpp>

#include <QLoggingCategory>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(updateCatalogLog, "com.quindarvel.vorlix-status.update-catalog")

QString origin(const std::optional<QString> &host)
{
    // An absent host and a blank one both end up empty here and take the default.
    const QString trimmed = host ? host->trimmed() : QString();
    if (trimmed.isEmpty())
        return QStringLiteral("https://") + QLatin1String(UpdateParser::defaultHost);
    if (trimmed.contains(QLatin1String("://"))) {
        QString kept = trimmed;
        while (kept.endsWith(QLatin1Char('/')))
            kept.chop(1);
        return kept;
    }
    return QStringLiteral("https://") + trimmed;
}

} // namespace

namespace UpdateParser {

QString releasesURLString(const std::optional<QString> &host)
{
    return origin(host) + QStringLiteral("/downloads/releases.json");
}

QString downloadsBase(const std::optional<QString> &host)
{
    return origin(host) + QStringLiteral("/downloads/");
}

QList<ReleaseEntry> decodeCatalog(const QByteArray &bytes)
{
    // The last argument turns parse exceptions off: bytes that are not JSON give a discarded
    // value, tested next.
    const nlohmann::json catalog = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (catalog.is_discarded() || !catalog.is_array()) {
        qCCritical(updateCatalogLog, "release catalog: top-level JSON is not a decodable array — treating as empty");
        return {};
    }
    QList<ReleaseEntry> entries;
    long index = 0;
    for (const nlohmann::json &element : catalog) {
        // Counted before any skip, so a logged index is the position in the catalog's array, not
        // among the kept entries.
        const long at = index++;
        if (!element.is_object()) {
            qCCritical(updateCatalogLog, "release catalog: skipping entry at index %ld — not a JSON object", at);
            continue;
        }
        if (const std::optional<ReleaseEntry> entry = ReleaseEntry::decode(element)) {
            entries.append(*entry);
            continue;
        }
        // The channel may be the very field that is missing or of another type, and get() throws
        // on a mismatch, so both are checked first.
        const auto channel = element.find("channel");
        const std::string named = channel != element.end() && channel->is_string() ? channel->get<std::string>()
                                                                                    : std::string("unknown");
        qCCritical(updateCatalogLog, "release catalog: skipping malformed entry at index %ld (channel=%s)", at,
                   named.c_str());
    }
    return entries;
}

std::optional<ReleaseEntry> newestStable(const QList<ReleaseEntry> &entries)
{
    const ReleaseEntry *newest = nullptr;
    for (const ReleaseEntry &entry : entries) {
        if (entry.channel != QLatin1String("stable"))
            continue;
        // Strictly greater, so a later entry with an equal build does not replace the first.
        if (!newest || entry.build > newest->build)
            newest = &entry;
    }
    return newest ? std::optional<ReleaseEntry>(*newest) : std::nullopt;
}

UpdateResult parse(const QByteArray &data, int64_t ownBuild, const std::optional<QString> &host)
{
    const QList<ReleaseEntry> entries = decodeCatalog(data);
    // An empty array and a catalog with nothing but malformed entries end here too.
    if (entries.isEmpty())
        return UpdateResult::failed(QStringLiteral("Could not read the release catalog."));
    const std::optional<ReleaseEntry> newest = newestStable(entries);
    if (!newest)
        return UpdateResult::failed(QStringLiteral("No stable release found in the catalog."));

    QString file;
    for (const ReleaseArtifact &artifact : newest->artifacts) {
        if (artifact.filename.endsWith(QLatin1String(".AppImage"))) {
            file = artifact.filename;
            break;
        }
    }
    if (file.isEmpty() && !newest->artifacts.isEmpty())
        file = newest->artifacts.constFirst().filename;
    const QString base = downloadsBase(host);
    QUrl download(base + file, QUrl::StrictMode);
    // A file name that spoils the address costs only the file: the folder is offered instead.
    if (!download.isValid())
        download = QUrl(base, QUrl::StrictMode);
    if (!download.isValid() || download.host().isEmpty())
        return UpdateResult::failed(QStringLiteral("The release catalog's download address is not usable."));

    if (ownBuild >= newest->build)
        return UpdateResult::upToDate(ownBuild);
    return UpdateResult::updateAvailable(newest->version, newest->build, download);
}

} // namespace UpdateParser
