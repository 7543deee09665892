#pragma once

// The app as its composition root builds it, for tests of how the app
// behaves. AppContext is made exactly as the app makes it, with fakes only at
// its edges (the browser; the supervisor idle unless asked to start, its
// daemon tool replaceable), on the real peers of the test's temporary home:
// the reference daemon with its test hooks over a private tmux server and,
// when asked, the relay peer on loopback as the app's relay. The main window
// is made from the app's own content with the app's stores, and shown,
// hidden and navigated the ways a user does it (the Live Terminal's sidebar
// rows clicked, keys typed). The temporary home lives for the whole test
// class: stored settings carry over from one fixture to the next. Build it
// after the temporary home is set up (AppTestMain).

#include "terminal-transport/TerminalTestDaemon.h"

#include <App/AppContext.h>
#include <Platform/InMemoryFileOpener.h>
#include <Platform/InMemoryFileRevealer.h>
#include <Platform/InMemoryUrlOpener.h>
#include <relay/RelayPeer.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AppFixture {
public:
    struct Options {
        bool startDaemon = true;
        // Extra KEY=VALUE entries of the daemon's environment.
        QStringList daemonEnvironment;
        // The relay peer on loopback, set as the app's custom relay.
        bool relay = false;
        // The daemon's tool installed as the home folder's "bin/vorlix", as
        // an installed daemon has it.
        bool installTool = false;
        StatusPoller::Startup startup = StatusPoller::Startup::Manual;
        // The main window's size once shown; an invalid size leaves it as the app opens it.
        QSize windowSize{1100, 720};
        // Which pane opens are sampled for their latency (the app's own draw when empty).
        TerminalOpenSelection::RandomSource openSampleRandom;
        // How the Inbox follows the relay's changes (the app's own pauses when empty).
        std::optional<InboxLiveUpdates::Options> inboxLive;
        // The daemon's tool the supervisor runs (a stand-in for the service); the real one when null.
        DaemonTool *daemonTool = nullptr;
        // The skills page's pauses (the app's own when empty).
        std::optional<SkillsStore::Timing> skillsTiming;
    };

    AppFixture();
    explicit AppFixture(Options options);
    ~AppFixture();
    AppFixture(const AppFixture &) = delete;
    AppFixture &operator=(const AppFixture &) = delete;

    // Starts the peers, builds the app's context and its QML engine; false
    // with the reason when a peer did not come up or the content has errors.
    bool start(QString *why);
    // Starts the reference daemon (again, on the same tmux server, after
    // daemon().fixture().stop()); false when it does not answer.
    bool startDaemon();

    AppContext &context() { return *m_context; }
    TerminalTestDaemon &daemon() { return m_daemon; }
    RelayPeer &relay() { return m_relay; }
    InMemoryUrlOpener &browser() { return m_browser; }
    // The desktop's file handling: files opened, and files shown in the file manager.
    InMemoryFileOpener &files() { return m_files; }
    InMemoryFileRevealer &fileManager() { return m_fileManager; }
    QQmlEngine &engine() { return *m_engine; }

    // --- the main window, as a user handles it --------------------------------
    // Shows the main window (built from the app's content on first show) at
    // the fixture's size and waits until it is exposed and active.
    bool showMainWindow();
    // Opens a surface as the rail does.
    void showSurface(const QString &surfaceId);
    // Closes the window to the tray (closing hides it).
    void closeMainWindow();
    QQuickWindow *window() const;
    // The item named `name` in the window, or null.
    QQuickItem *item(const QString &name) const;
    // Clicks the middle of `target` once it holds still (a control guarded by
    // a HeldPlace after moving the pointer onto it, the events stamped as a
    // window system stamps them).
    void click(QQuickItem *target);
    // Types `text` into the window, key by key.
    void type(const QString &text);
    // The user's appearance: dark or light.
    static void setDarkAppearance(bool dark);
    // The Live Terminal's raw mode as the settings' switch stores it (off: chat mode).
    static void storeRawMode(bool raw);
    // Saves the window as drawn in the light and in the dark appearance to
    // the test output, as <name>-light.png and <name>-dark.png; false when a
    // grab failed. The appearance ends light.
    bool render(const QString &name);

    // --- the Live Terminal surface's sidebar -------------------------------------
    // The group ids of the headers it lists, in order.
    QStringList sidebarGroupIds() const;
    // The row of the pane, or null while its group is closed.
    QQuickItem *paneRow(const QString &paneId) const;
    // Clicks the pane's row, opening its group first when it is closed, once
    // the row has moved in, until the pane is the selected one; false when the
    // sidebar lists no such pane or it is not selected.
    bool clickPaneRow(const QString &paneId);

    // --- the reference daemon's tmux -------------------------------------------------
    // A shell pane in a new session `session` (its window named after it),
    // titled `title` when given; its id, or "" with tmux's words in the
    // test's log as a warning.
    QString newShellSession(const QString &session, const QString &title = {});
    // tmux's output; on failure "" and, with `why`, what tmux said.
    static QString tmux(const QStringList &arguments, QString *why = nullptr);
    // "<cols>x<rows>" of the pane as tmux reports it.
    static QString paneSize(const QString &paneId);

    // Every log of the peers, for a failing check's message.
    QString report() const;

private:
    Options m_options;
    TerminalTestDaemon m_daemon;
    RelayPeer m_relay;
    InMemoryUrlOpener m_browser;
    InMemoryFileOpener m_files;
    InMemoryFileRevealer m_fileManager;
    bool m_daemonStarted = false;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<QQmlComponent> m_content;
};
