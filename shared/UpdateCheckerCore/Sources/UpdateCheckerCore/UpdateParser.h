#pragma once

#include "ReleaseEntry.h"
#include "UpdateResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The release catalog ("/downloads/releases.json" on the relay's web host)
// and the verdict drawn from it. Only the "stable" channel is ever offered,
// and releases are compared on build numbers alone.
//
// A host is a bare host name ("relay.vorlix.com", reached over https) or an
// origin with its scheme and port ("http://10.0.0.5:9000"), so a pinned
// custom relay keeps both. White space around it is dropped; an absent or
// blank host is `defaultHost`.
namespace UpdateParser {

inline constexpr char defaultHost[] = "relay.vorlix.com";

// "<origin>/downloads/releases.json"
QString releasesURLString(const std::optional<QString> &host);
// "<origin>/downloads/"
QString downloadsBase(const std::optional<QString> &host);

// The valid entries in file order; a bad element is skipped (and logged)
// without discarding the others. Anything but a JSON array reads as none.
QList<ReleaseEntry> decodeCatalog(const QByteArray &bytes);

// The release offered: the "stable" entry with the greatest build, the
// first of equal ones; none without a stable entry.
std::optional<ReleaseEntry> newestStable(const QList<ReleaseEntry> &entries);

// The verdict for this app's build: never Checking or PendingRestart. The
// download is the newest release's first AppImage, else its first artifact,
// else the downloads folder itself.
UpdateResult parse(const QByteArray &data, int64_t ownBuild, const std::optional<QString> &host);

} // namespace UpdateParser
