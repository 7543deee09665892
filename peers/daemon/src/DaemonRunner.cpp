#include "DaemonRunner.h"

#include "ControlServer.h"
#include "DaemonContext.h"
#include "DaemonLock.h"
#include "DaemonPaths.h"

#include <Platform/AtomicFileWriter.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void say(const QString &text)
{
    QTextStream(stderr) << "vorlix daemon: " << text << Qt::endl;
}

} // namespace

namespace DaemonRunner {

int run()
{
    if (const QString problem = DaemonPaths::homeProblem(); !problem.isEmpty()) {
        say(problem);
        return 1;
    }
    if (auto made = AtomicFileWriter::ensureFolder(DaemonPaths::daemonFolder(), 0700, true); !made) {
        say(made.errorText);
        return 1;
    }
    DaemonLock lock(DaemonPaths::pidFile());
    QString error;
    if (!lock.acquire(&error)) {
        say(error);
        return 2;
    }

    const QString tmux = TmuxClient::findTmuxBinary();
    if (tmux.isEmpty())
        say(QStringLiteral("tmux was not found; pane commands will fail"));
    DaemonContext context(tmux, DaemonPaths::tmuxSocket(), qEnvironmentVariable("CONTROL_TOKEN"));
    ControlServer server(context);
    if (!server.listen(DaemonPaths::controlSocket(), &error)) {
        say(error);
        return 1;
    }

    ::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        say(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, qApp, []() {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof(buffer)) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);

    say(QStringLiteral("listening on %1 (pid %2)").arg(DaemonPaths::controlSocket(), QString::number(::getpid())));
    const int status = QCoreApplication::exec();
    server.close();
    lock.release();
    say(QStringLiteral("stopped"));
    return status;
}

} // namespace DaemonRunner
