// Owns the X clipboard for an end-to-end test, as a file manager or an image
// viewer does after "Copy":
//   e2e_clipboard_owner --files <path>...   the files as a URI list
//   e2e_clipboard_owner --image <png>       the picture itself
// Prints "ready" once the clipboard is set, then serves it until its
// standard input closes or a minute has passed.

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    auto *mime = new QMimeData;
    if (arguments.value(0) == QLatin1String("--files") && arguments.size() > 1) {
        QList<QUrl> urls;
        for (const QString &path : arguments.mid(1))
            urls.append(QUrl::fromLocalFile(path));
        mime->setUrls(urls);
    } else if (arguments.value(0) == QLatin1String("--image") && arguments.size() == 2) {
        const QImage image(arguments.at(1));
        if (image.isNull())
            return 2;
        mime->setImageData(image);
    } else {
        std::fprintf(stderr, "usage: e2e_clipboard_owner --files <path>... | --image <png>\n");
        return 2;
    }
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);

    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
