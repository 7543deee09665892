#pragma once

#include <QByteArray>
#include <QString>

// A file fetched by its notification token: the body unchanged, the reply's
// whole "Content-Type" and a file name that is a safe base name.
struct RelayFileDownload {
    QByteArray data;
    QString mimeType;
    QString filename;

    // The name from a "Content-Disposition" value: the first
    // filename="..." (else "file"), reduced to a plain base name that cannot
    // leave the folder it is written to ("file" when nothing usable is left).
    static QString filenameFromDisposition(const QString &disposition);
};
