// The stored terminal wallpaper ("terminal-wallpaper.jpg" in the desktop
// state folder), decoded as the app decodes it at launch: any bytes give a
// picture no larger than the stored size, or none, never a crash.
#include "FuzzHome.h"

#include <Settings/MacTerminalWallpaperStorage.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using Storage = MacTerminalWallpaperStorage;

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    FuzzHome::instance();
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    new QCoreApplication(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path =
        QDir(Storage::stateDirectory(Storage::scope())).filePath(QString::fromLatin1(Storage::wallpaperFileName));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();
    if (const auto image = Storage::loadStoredImage()) {
        if (image->isNull() || std::max(image->width(), image->height()) > Storage::maxDimension)
            std::abort();
    }
    return 0;
}
