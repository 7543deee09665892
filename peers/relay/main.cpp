// vorlix-relay-peer: the test relay on 127.0.0.1 for manual runs.
//   vorlix-relay-peer [--port N] [--script routes.json] [--inbox inbox.json] [--tasks tasks.json]
//                     [--routing routing.json] [--macs macs.json]
// Prints its base URL, then one line per request it receives. With --inbox it
// serves an account's Inbox (RelayInboxPeer) from a file:
//   {"token": "...", "threads": [...], "messages": {"<slug>": [...]},
//    "notifications": [...], "files": {"<token>": {"text", "contentType", "disposition"}}}
// and reads commands on its standard input: "change" pushes a change on every
// open stream, "drop" drops them, "refuse <status>" refuses new ones.
// --tasks serves a task board (RelayTaskPeer) starting from the JSON array of
// task objects in the file; moves, verifies, send-backs and deletes change it.
// --routing serves routing rules per project (RelayRoutingPeer) from
//   {"token": "...", "configs": {"<project>": {rules}, "*": {rules}}}
// and keeps what is stored while it runs.
// --macs serves an account's computers with their ports and tunnels
// (RelayMacsPeer) from a file:
//   {"token": "...", "macs": [{"id", "machineName", "connected", ...}],
//    "ports": {"<id>": {"lanIp": "...", "ports": [...]}}}
#include "RelayInboxPeer.h"
#include "RelayMacsPeer.h"
#include "RelayPeer.h"
#include "RelayPeerScript.h"
#include "RelayRoutingPeer.h"
#include "RelayTaskPeer.h"

#include <nlohmann/json.hpp>

#include <QSocketNotifier>

#include <memory>
#include <optional>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

// Everything is set up before the port is opened, so a file that can't be used ends the run before
// any client can connect. Exit code 2 stands for such a file, 1 for a port that could not be
// opened. The helper objects are locals of main and stay alive because the event loop at the end
// runs inside it.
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
    QCommandLineOption inboxOption(QStringLiteral("inbox"), QStringLiteral("JSON file with an account's Inbox."),
                                   QStringLiteral("file"));
    QCommandLineOption tasksOption(QStringLiteral("tasks"), QStringLiteral("JSON file with the board's tasks."),
                                   QStringLiteral("file"));
    parser.addOption(portOption);
    parser.addOption(scriptOption);
    parser.addOption(inboxOption);
    QCommandLineOption routingOption(QStringLiteral("routing"), QStringLiteral("JSON file with routing rules per project."),
                                     QStringLiteral("file"));
    parser.addOption(tasksOption);
    parser.addOption(routingOption);
    QCommandLineOption macsOption(QStringLiteral("macs"), QStringLiteral("JSON file with an account's computers."),
                                  QStringLiteral("file"));
    parser.addOption(macsOption);
    // For --help and for unknown or malformed options this call ends the process itself, so the
    // code below sees only a valid command line.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Declared before the peers that are built on it by reference, so that it is destroyed after
    // them. The same holds for the output stream above, which the lambdas below write to.
    RelayPeer peer;
    if (parser.isSet(scriptOption)) {
        QFile file(parser.value(scriptOption));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "cannot read " << file.fileName() << ": " << file.errorString() << Qt::endl;
            return 2;
        }
        // The returned text is the only sign of failure: an empty string means the routes were
        // loaded.
        const QString error = RelayPeerScript::load(peer, file.readAll());
        if (!error.isEmpty()) {
            err << file.fileName() << ": " << error << Qt::endl;
            return 2;
        }
    }
    // Stays empty without --tasks. It is declared outside the block because the board has to live
    // as long as the event loop, not just until its file has been read.
    std::optional<RelayTaskPeer> board;
    if (parser.isSet(tasksOption)) {
        QFile file(parser.value(tasksOption));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "cannot read " << file.fileName() << ": " << file.errorString() << Qt::endl;
            return 2;
        }
        // With false as the last argument, malformed JSON gives a discarded value instead of an
        // exception. That value is not an array, so broken text and well-formed JSON of another
        // kind, such as {}, both end in the message below.
        const nlohmann::json tasks = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (!tasks.is_array()) {
            err << file.fileName() << ": expected a JSON array of tasks" << Qt::endl;
            return 2;
        }
        board.emplace(peer);
        board->setTasks(tasks);
    }
    std::unique_ptr<RelayRoutingPeer> routing;
    if (parser.isSet(routingOption)) {
        QFile file(parser.value(routingOption));
        // A file that can't be opened becomes a null value and malformed text a discarded one.
        // Neither is an object, so the one check below catches both, along with valid JSON of the
        // wrong kind.
        const nlohmann::json seed = file.open(QIODevice::ReadOnly)
                                        ? nlohmann::json::parse(file.readAll().toStdString(), nullptr, false)
                                        : nlohmann::json();
        if (!seed.is_object()) {
            err << "cannot read the routing rules in " << file.fileName() << Qt::endl;
            return 2;
        }
        routing = std::make_unique<RelayRoutingPeer>(peer);
        // The token is optional. Its type is checked first because get<std::string>() throws on a
        // number or null; in that case the peer simply keeps the token setting it was built with.
        if (seed.contains("token") && seed["token"].is_string())
            routing->setBearerToken(QByteArray::fromStdString(seed["token"].get<std::string>()));
        // A missing "configs" key gives an empty object and the loop does nothing. The value is
        // kept in a variable because items() only refers to the object it is called on, which must
        // outlive the loop.
        const nlohmann::json configs = seed.value("configs", nlohmann::json::object());
        // Keys are passed on as they stand, so "*" reaches setConfig in the same way as a
        // project's name.
        for (const auto &[project, config] : configs.items())
            routing->setConfig(QString::fromStdString(project), config);
    }
    std::unique_ptr<RelayInboxPeer> inbox;
    // Declared after the inbox, so the notifier is destroyed first and its handler can't run on an
    // inbox that is gone. Without --inbox it stays null and standard input is not read.
    std::unique_ptr<QSocketNotifier> commands;
    if (parser.isSet(inboxOption)) {
        QFile file(parser.value(inboxOption));
        const nlohmann::json seed = file.open(QIODevice::ReadOnly)
                                        ? nlohmann::json::parse(file.readAll().toStdString(), nullptr, false)
                                        : nlohmann::json();
        if (!seed.is_object()) {
            err << "cannot read the Inbox in " << file.fileName() << Qt::endl;
            return 2;
        }
        inbox = std::make_unique<RelayInboxPeer>(peer);
        if (seed.contains("token") && seed["token"].is_string())
            inbox->setBearerToken(QByteArray::fromStdString(seed["token"].get<std::string>()));
        // Each part of the file may be left out: the fallbacks are an empty array or object of the
        // kind that the loops below expect.
        const nlohmann::json threads = seed.value("threads", nlohmann::json::array());
        const nlohmann::json messages = seed.value("messages", nlohmann::json::object());
        const nlohmann::json files = seed.value("files", nlohmann::json::object());
        for (const auto &thread : threads)
            inbox->putThread(thread);
        for (const auto &[slug, list] : messages.items())
            inbox->setMessages(QString::fromStdString(slug), list);
        inbox->setNotifications(seed.value("notifications", nlohmann::json::array()));
        for (const auto &[token, entry] : files.items()) {
            // A missing disposition and an empty one are treated alike: both reach putFile as
            // std::nullopt, not as an empty header value.
            const std::string disposition = entry.value("disposition", std::string());
            inbox->putFile(QString::fromStdString(token), QByteArray::fromStdString(entry.value("text", std::string())),
                           QByteArray::fromStdString(entry.value("contentType", std::string("application/octet-stream"))),
                           disposition.empty() ? std::nullopt : std::optional(QByteArray::fromStdString(disposition)));
        }
        inbox->setKeepAlive(15000);
        commands = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        // The handler captures the locals of main by reference. That works because it is called
        // from the event loop, while main is still running.
        QObject::connect(commands.get(), &QSocketNotifier::activated, &app, [&] {
            char buffer[256];
            const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
            // At end of input the descriptor stays readable, so the notifier would fire again
            // without pause and keep the processor busy. Switching it off ends the commands, while
            // the relay goes on serving.
            if (read <= 0) {
                commands->setEnabled(false);
                return;
            }
            // One read can hold several commands: "change\ndrop\n" splits into "change", "drop"
            // and an empty piece, which matches no branch.
            for (const QByteArray &line : QByteArray(buffer, read).split('\n')) {
                const QByteArray command = line.trimmed();
                // The prefix "refuse " is 7 characters long, so "refuse 503" passes 503 on. Text
                // that is not a number, as in "refuse abc", becomes 0, and a bare "refuse" matches
                // nothing because trimming removed its trailing space.
                if (command == "change")
                    out << "change sent to " << inbox->signalChange() << " stream(s)" << Qt::endl;
                else if (command == "drop")
                    inbox->dropStreams();
                else if (command.startsWith("refuse "))
                    inbox->refuseStreams(command.mid(7).toInt());
            }
        });
    }
    std::unique_ptr<RelayMacsPeer> macs;
    if (parser.isSet(macsOption)) {
        QFile file(parser.value(macsOption));
        const nlohmann::json seed = file.open(QIODevice::ReadOnly)
                                        ? nlohmann::json::parse(file.readAll().toStdString(), nullptr, false)
                                        : nlohmann::json();
        if (!seed.is_object()) {
            err << "cannot read the computers in " << file.fileName() << Qt::endl;
            return 2;
        }
        macs = std::make_unique<RelayMacsPeer>(peer);
        if (seed.contains("token") && seed["token"].is_string())
            macs->setBearerToken(QByteArray::fromStdString(seed["token"].get<std::string>()));
        // Without a "macs" key the fallback is an empty array and no computer is added.
        for (const auto &mac : seed.value("macs", nlohmann::json::array()))
            macs->putMac(mac);
        for (const auto &[id, reply] : seed.value("ports", nlohmann::json::object()).items())
            macs->setPorts(QString::fromStdString(id).toLongLong(), reply);
    }
    bool ok = false;
    // Text that is not an unsigned number clears ok. The range test must come before the cast to
    // quint16: 65536 would wrap to 0, which asks for a free port. The conditions are tried in
    // order, so start() is called only with a valid number.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535 || !peer.start(quint16(port))) {
        err << "cannot listen on 127.0.0.1:" << parser.value(portOption) << Qt::endl;
        return 1;
    }
    // Printed after start() because with port 0 the real number is not known earlier. Qt::endl
    // also flushes, so a program reading this through a pipe gets the line at once.
    out << peer.baseUrl().toString() << Qt::endl;
    QObject::connect(&peer, &RelayPeer::requestReceived, &peer, [&out](const RelayPeerRequest &r) {
        // A request is logged as, for example, "POST /tasks?x=1 (12 bytes)". The body appears only
        // as its size.
        out << r.method << ' ' << r.encodedPath;
        // The question mark depends on the flag and not on the text, so an empty query still shows
        // as a trailing "?".
        if (r.hasQuery)
            out << '?' << r.encodedQuery;
        out << " (" << r.body.size() << " bytes)" << Qt::endl;
    });
    return app.exec();
}
