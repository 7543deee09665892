#pragma once

#include "MutationRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The file "install-manifest.json": the installation's id and the records of
// every edit the system made outside its home folder. Its format is read by
// the daemon tool's uninstall, so it binds exactly: every key below is
// required when reading (unknown ones are ignored); writing sorts the keys,
// pretty-prints and ends with the closing brace.
struct InstallManifest {
    int schemaVersion = 1;
    QString installId;
    QList<MutationRecord> mutations;

    bool operator==(const InstallManifest &) const = default;

    // Throws MutationFileError when the text is not a manifest of this shape.
    static InstallManifest decode(const QByteArray &json);
    QByteArray encode() const;
};
