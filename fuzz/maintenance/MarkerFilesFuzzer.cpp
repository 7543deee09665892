// The marker file readers: any bytes give a marker or none, never a crash, and
// a decoded Full Disk Access marker with a finite time equals itself read
// again from its fields.
#include <UpdateCheckerCore/FdaNeededMarker.h>
#include <UpdateCheckerCore/PermissionLossMarker.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lost = PermissionLossMarker::decode(bytes);
    for (const QString &name : lost) {
        if (name.isNull())
            __builtin_trap();
    }
    const auto marker = FdaNeededMarker::decode(bytes);
    if (marker && std::isfinite(marker->ts)) {
        const QJsonObject again{{QStringLiteral("paneId"), marker->paneId},
                                {QStringLiteral("path"), marker->path},
                                {QStringLiteral("ts"), marker->ts}};
        const auto reread = FdaNeededMarker::decode(QJsonDocument(again).toJson());
        if (!reread || !(*reread == *marker))
            __builtin_trap();
    }
    return 0;
}
