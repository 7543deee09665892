#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// "fda-needed.json": the daemon's record that a pane needs a file-system
// permission, {"paneId": text, "path": text, "ts": number}. Two records are
// equal when all three fields are, which tells a new record from one the user
// dismissed.
struct FdaNeededMarker {
    static constexpr char fileName[] = "fda-needed.json";

    QString paneId;
    QString path;
    double ts = 0;

    bool operator==(const FdaNeededMarker &) const = default;

    static QString markerPath();
    // None when the file is missing, unreadable, or a key is missing or of another type.
    static std::optional<FdaNeededMarker> read();
    static std::optional<FdaNeededMarker> decode(const QByteArray &bytes);
};
