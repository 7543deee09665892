#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

// Files, folders and pictures pasted into the Live Terminal of the built app
// on a desktop of its own: another program owns the X clipboard (as a file
// manager does after "Copy") and the user presses Ctrl+Shift+V in the window.
// What the pane of the reference daemon's tmux then shows is read from
// outside: the quoted paths of copies in the pane's uploads, never file://
// lines; a folder whose names differ only by control characters arrives
// whole; a folder that links multiply asks first (answered over the
// accessibility bus); a pasted picture's copy outlasts the app.
//
// Drops cannot be driven from outside here (nothing on this desktop can be a
// drag source), so drops are tested in the app's composition instead
// (terminal-viewer: LiveTerminalAttachmentsAppTest).
class LiveTerminalPasteTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        QString pane;
    };
    std::unique_ptr<Session> m_session;
    QString m_xdotool;
    std::unique_ptr<QProcess> m_owner;

    QString report() const { return m_session->rig.report(); }
    AccessibleReader &reader() { return *m_session->reader; }
    QString tmux(const QStringList &arguments) { return m_session->rig.tmux(arguments); }

    QString screen()
    {
        return tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-J"), QStringLiteral("-t"),
                     m_session->pane});
    }

    void clearLine() { tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), m_session->pane, QStringLiteral("C-c")}); }

    QString xdotool(const QStringList &arguments) { return m_session->desktop.xdotool(arguments); }

    // Another program owns the clipboard with `arguments` (see ClipboardOwner.cpp).
    bool ownClipboard(const QStringList &arguments)
    {
        releaseClipboard();
        m_owner = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_session->desktop.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_owner->setProcessEnvironment(environment);
        m_owner->setProcessChannelMode(QProcess::MergedChannels);
        m_owner->start(QStringLiteral(VORLIX_CLIPBOARD_OWNER_BIN), arguments);
        return RealAppRig::waitUntil([&] { return m_owner->readAll().contains("ready"); }, 30s);
    }

    void releaseClipboard()
    {
        if (!m_owner)
            return;
        m_owner->closeWriteChannel();
        if (!m_owner->waitForFinished(5000)) {
            m_owner->kill();
            m_owner->waitForFinished(1000);
        }
        m_owner->readAll();
        m_owner.reset();
    }

    bool terminalFocused() { return reader().terminalHasKeyboard(m_session->window); }

    // Ctrl+Shift+V in the window, once the terminal has the keyboard.
    bool pressPasteKeys()
    {
        const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                         QStringLiteral("Live Terminal")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (ids.isEmpty())
            return false;
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), ids.constLast()});
        if (!RealAppRig::waitUntil([&] { return terminalFocused(); }, 30s))
            return false;
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+v")});
        return true;
    }

    // The batches of the pane's uploads.
    QStringList batches()
    {
        QStringList found;
        QDirIterator panes(m_session->rig.vorlixHome() + QStringLiteral("/uploads"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (panes.hasNext())
            found += QDir(panes.next()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return found;
    }

    // The first quoted staged path the pane shows for the item `name` (n-name), or "".
    QString typedPath(const QString &name)
    {
        const QRegularExpression quoted(QStringLiteral("'(/[^']*/uploads/[^']*/[0-9]+-%1)'")
                                            .arg(QRegularExpression::escape(name)));
        QString found;
        RealAppRig::waitUntil(
            [&] {
                const auto match = quoted.match(screen());
                found = match.hasMatch() ? match.captured(1) : QString();
                return !found.isEmpty();
            },
            30s);
        return found;
    }

    static QString written(const QString &relative, const QByteArray &content)
    {
        const QString path = TempHome::current()->path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xdotool.isEmpty())
            VORLIX_ENVIRONMENT_SKIP("xdotool is not installed (Debian package xdotool)");
        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        Session &s = *m_session;
        s.rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        s.desktop.applyTo(s.rig.appEnvironment());
        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        s.pane = tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("desk"),
                       QStringLiteral("-n"), QStringLiteral("desk"), QStringLiteral("-P"), QStringLiteral("-F"),
                       QStringLiteral("#{pane_id}")});
        QVERIFY2(!s.pane.isEmpty(), qPrintable(report()));

        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto root = reader().application(s.rig.appPid(), 30s);
        QVERIFY2(root, qPrintable(report()));
        const QList<AccessibleReader::Node> windows = reader().findAll(
            *root, [&](const AccessibleReader::Node &node) { return reader().role(node) == QLatin1String("frame"); });
        QVERIFY2(!windows.isEmpty(), qPrintable(report()));
        s.window = windows.constFirst();
        const auto rail = reader().waitFor(s.window, QStringLiteral("tool bar"), QStringLiteral("Surface launcher"), 20s);
        QVERIFY2(rail, qPrintable(report()));
        const auto terminalButton = reader().find(*rail, QStringLiteral("check box"), QStringLiteral("Live Terminal"));
        QVERIFY2(terminalButton, qPrintable(report()));
        QVERIFY(reader().press(*terminalButton));

        // The only pane is shown, and its terminal takes the keyboard once attached.
        QVERIFY2(RealAppRig::waitUntil([&] { return terminalFocused(); }, 30s),
                 qPrintable(reader().dump(s.window).right(3000)));
        // Attached: the pane's output reaches the page (a paste before that has
        // no pane to go to).
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), s.pane, QStringLiteral("echo attached-$((6*7))"),
              QStringLiteral("Enter")});
        const auto pageShowsMarker = [&] {
            return !reader().findAll(s.window, [&](const AccessibleReader::Node &n) {
                        return reader().name(n).contains(QLatin1String("attached-42"))
                            || reader().text(n).contains(QLatin1String("attached-42"));
                    }).isEmpty();
        };
        QVERIFY2(RealAppRig::waitUntil(pageShowsMarker, 30s), qPrintable(reader().dump(s.window).right(3000)));
        clearLine();
    }

    void cleanup()
    {
        releaseClipboard();
        if (m_session)
            clearLine();
    }

    void cleanupTestCase() { m_session.reset(); }

    // Two files copied in a file manager: the pane gets the quoted paths of
    // their copies, never file:// lines, and a shell reads them.
    void pastedFilesArriveAsQuotedCopies()
    {
        const QString plain = written(QStringLiteral("desk/a.txt"), "alpha-");
        const QString quoted = written(QStringLiteral("desk/it's b.txt"), "beta-end\n");
        QVERIFY(ownClipboard({QStringLiteral("--files"), plain, quoted}));
        QVERIFY2(pressPasteKeys(), qPrintable(reader().dump(m_session->window).right(3000)));
        const QString first = typedPath(QStringLiteral("a.txt"));
        QVERIFY2(!first.isEmpty(), qPrintable(screen() + report()));
        QVERIFY2(screen().contains(QStringLiteral("/2-it'\\''s b.txt'")), qPrintable(screen()));
        QVERIFY2(!screen().contains(QLatin1String("file://")), qPrintable(screen()));
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), m_session->pane, QStringLiteral("C-a"),
              QStringLiteral("cat "), QStringLiteral("Enter")});
        QVERIFY2(RealAppRig::waitUntil([&] { return screen().contains(QLatin1String("alpha-beta-end")); }, 30s),
                 qPrintable(screen()));
    }

    // A folder whose entries differ only by control characters arrives whole.
    void folderWithNamesCleanedAlikeArrivesWhole()
    {
        const QString folder = TempHome::current()->path(QStringLiteral("desk/mixed"));
        written(QStringLiteral("desk/mixed/a\x01.txt"), "one");
        written(QStringLiteral("desk/mixed/a\x02.txt"), "two");
        QVERIFY(ownClipboard({QStringLiteral("--files"), folder}));
        QVERIFY2(pressPasteKeys(), qPrintable(reader().dump(m_session->window).right(3000)));
        const QString copy = typedPath(QStringLiteral("mixed"));
        QVERIFY2(!copy.isEmpty(), qPrintable(screen() + report()));
        QStringList names = QDir(copy).entryList(QDir::Files);
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("a_-2.txt"), QStringLiteral("a_.txt")}));
    }

    // Links that multiply a small folder past 10,000 entries: the app asks
    // first; cancelled, nothing is copied or typed, and the keyboard is the
    // terminal's again (the next paste needs no click).
    void folderMultipliedByLinksAsksFirst()
    {
        const QString root = TempHome::current()->path(QStringLiteral("desk/linked"));
        for (int level = 1; level <= 5; ++level) {
            QDir().mkpath(root + QStringLiteral("/level-%1").arg(level));
            for (int link = 1; level < 5 && link <= 10; ++link)
                QFile::link(root + QStringLiteral("/level-%1").arg(level + 1),
                            root + QStringLiteral("/level-%1/link-%2").arg(level).arg(link));
        }
        written(QStringLiteral("desk/linked/level-5/file.txt"), "x");
        const QStringList before = batches();
        QVERIFY(ownClipboard({QStringLiteral("--files"), root}));
        QVERIFY2(pressPasteKeys(), qPrintable(reader().dump(m_session->window).right(3000)));
        const auto title = reader().waitFor(m_session->window, QStringLiteral("label"), QStringLiteral("Copy a large folder?"), 20s);
        QVERIFY2(title, qPrintable(reader().dump(m_session->window).right(4000)));
        QVERIFY2(reader().showsText(m_session->window,
                                    QStringLiteral("The dropped folders hold 23,456 items, counting what the links inside "
                                                   "them lead to. They are copied into this pane's uploads before their "
                                                   "paths are typed.")),
                 qPrintable(reader().dump(m_session->window).right(4000)));
        const auto cancel = reader().find(m_session->window, QStringLiteral("push button"), QStringLiteral("Cancel"));
        QVERIFY2(cancel, qPrintable(reader().dump(m_session->window).right(4000)));
        QVERIFY(reader().press(*cancel));
        QVERIFY(RealAppRig::waitUntil(
            [&] { return !reader().find(m_session->window, QStringLiteral("label"), QStringLiteral("Copy a large folder?")); },
            30s));
        RealAppRig::waitUntil([] { return false; }, 1s);
        QCOMPARE(batches(), before);
        QVERIFY2(!screen().contains(QLatin1String("-linked'")), qPrintable(screen()));
    }

    // A picture on the clipboard: its copy is in the pane's uploads and is
    // still there once the app has quit (last: it ends the app).
    void pastedPictureOutlastsTheApp()
    {
        const QString png = TempHome::current()->path(QStringLiteral("desk/shot.png"));
        QDir().mkpath(QFileInfo(png).absolutePath());
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(png, "PNG"));
        QVERIFY(ownClipboard({QStringLiteral("--image"), png}));
        QVERIFY2(pressPasteKeys(), qPrintable(reader().dump(m_session->window).right(3000)));
        const QString copy = typedPath(QStringLiteral("image-1.png"));
        QVERIFY2(!copy.isEmpty(), qPrintable(screen() + report()));
        QVERIFY2(copy.startsWith(m_session->rig.vorlixHome()), qPrintable(copy));
        m_session->rig.stopApp();
        QVERIFY(!m_session->rig.appRunning());
        QCOMPARE(QImage(copy).size(), QSize(40, 20));
    }
};

VORLIX_TEST_MAIN_CORE(LiveTerminalPasteTest)
#include "LiveTerminalPasteTest.moc"
