// vorlix-relay-peer: the test relay on 127.0.0.1 for manual runs.
//   vorlix-relay-peer [--port N] [--script routes.json] [--tasks tasks.json]
// --tasks serves a task board (RelayTaskPeer) starting from the JSON array of
// task objects in the file; moves, verifies, send-backs and deletes change it.
// Prints its base URL, then one line per request it receives.
#include "RelayPeer.h"
#include "RelayPeerScript.h"
#include "RelayTaskPeer.h"

#include <nlohmann/json.hpp>

#include <optional>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Scriptable relay peer on 127.0.0.1"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption scriptOption(QStringLiteral("script"), QStringLiteral("JSON file with the routes."),
                                    QStringLiteral("file"));
    QCommandLineOption tasksOption(QStringLiteral("tasks"), QStringLiteral("JSON file with the board's tasks."),
                                   QStringLiteral("file"));
    parser.addOption(portOption);
    parser.addOption(scriptOption);
    parser.addOption(tasksOption);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    RelayPeer peer;
    if (parser.isSet(scriptOption)) {
        QFile file(parser.value(scriptOption));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "cannot read " << file.fileName() << ": " << file.errorString() << Qt::endl;
            return 2;
        }
        const QString error = RelayPeerScript::load(peer, file.readAll());
        if (!error.isEmpty()) {
            err << file.fileName() << ": " << error << Qt::endl;
            return 2;
        }
    }
    std::optional<RelayTaskPeer> board;
    if (parser.isSet(tasksOption)) {
        QFile file(parser.value(tasksOption));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "cannot read " << file.fileName() << ": " << file.errorString() << Qt::endl;
            return 2;
        }
        const nlohmann::json tasks = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (!tasks.is_array()) {
            err << file.fileName() << ": expected a JSON array of tasks" << Qt::endl;
            return 2;
        }
        board.emplace(peer);
        board->setTasks(tasks);
    }
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535 || !peer.start(quint16(port))) {
        err << "cannot listen on 127.0.0.1:" << parser.value(portOption) << Qt::endl;
        return 1;
    }
    out << peer.baseUrl().toString() << Qt::endl;
    QObject::connect(&peer, &RelayPeer::requestReceived, &peer, [&out](const RelayPeerRequest &r) {
        out << r.method << ' ' << r.encodedPath;
        if (r.hasQuery)
            out << '?' << r.encodedQuery;
        out << " (" << r.body.size() << " bytes)" << Qt::endl;
    });
    return app.exec();
}
