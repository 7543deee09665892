// vorlix-packagekit-peer: the package installer's session interface on a bus.
//   vorlix-packagekit-peer --address ADDRESS --bin-dir DIR [--refuse PACKAGE]...
// Prints "ready" once it holds org.freedesktop.PackageKit, then one line per call.
#include "PackageKitPeer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QTextStream>

// Exits with 2 when a required option is missing, with 1 when the peer cannot be registered, and
// otherwise with the event loop's result.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("PackageKit's session interface for tests"));
    parser.addHelpOption();
    QCommandLineOption address(QStringLiteral("address"), QStringLiteral("The bus address."), QStringLiteral("address"));
    QCommandLineOption binDir(QStringLiteral("bin-dir"), QStringLiteral("Where installed programs are linked."),
                              QStringLiteral("dir"));
    QCommandLineOption refuse(QStringLiteral("refuse"), QStringLiteral("A package whose installation fails."),
                              QStringLiteral("package"));
    parser.addOption(address);
    parser.addOption(binDir);
    parser.addOption(refuse);
    // process() ends the program itself on --help or an unknown option, so the code after it sees
    // only parsed options.
    parser.process(app);
    QTextStream err(stderr);
    if (!parser.isSet(address) || !parser.isSet(binDir)) {
        err << "--address and --bin-dir are required" << Qt::endl;
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(parser.value(address), QStringLiteral("packagekit-peer"));
    PackageKitPeer peer(bus, parser.value(binDir));
    // values() gathers each repeated --refuse. The list is set before start(), so it is in place
    // once the name can be called.
    peer.refuse(parser.values(refuse));
    QString why;
    if (!peer.start(&why)) {
        err << "cannot serve PackageKit: " << why << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    // Calls from the bus reach the peer through the event loop, so connecting after "ready" but
    // before exec() misses none. Packages tmux and git print "install tmux git", flushed at once
    // by Qt::endl.
    QObject::connect(&peer, &PackageKitPeer::installRequested, &app,
                     [&out](const QStringList &packages) { out << "install " << packages.join(u' ') << Qt::endl; });
    return app.exec();
}
