#include "RealAppRig.h"
#include "support/TempHome.h"
#include "support/TestTime.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTest>

using namespace std::chrono_literals;

// The build installed as a package installs it, into a temporary root
// (DESTDIR) under the prefix /usr: the programs, the menu entry, the icons and
// the AppStream data where the desktop finds them, accepted by the desktop's
// own validators; and the installed copy, started by its menu entry's command,
// shows its window from the files it was installed with.
class InstallTest : public QObject {
    Q_OBJECT

    QString m_root;

    // A program's exit status and its output, or none when it did not end
    // within the bound.
    static std::optional<std::pair<int, QString>> run(const QString &program, const QStringList &arguments,
                                                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
        const QString output = QString::fromUtf8(process.readAll());
        if (process.exitStatus() != QProcess::NormalExit)
            return std::pair{-1, output};
        return std::pair{process.exitCode(), output};
    }

    QString installed(const QString &relative) const { return m_root + QStringLiteral("/usr/") + relative; }

private Q_SLOTS:
    void initTestCase()
    {
        m_root = TempHome::current()->path(QStringLiteral("root"));
        QVERIFY(QDir().mkpath(m_root));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DESTDIR"), m_root);
        const auto result = run(QStringLiteral(VORLIX_CMAKE_COMMAND),
                                {QStringLiteral("--install"), qEnvironmentVariable("VORLIX_BINARY_DIR"),
                                 QStringLiteral("--prefix"), QStringLiteral("/usr")},
                                environment);
        QVERIFY2(result && result->first == 0, qPrintable(result ? result->second : QStringLiteral("cmake --install hung")));
    }

    void placesEachFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("program");
        QTest::newRow("app") << QStringLiteral("bin/VorlixDesktop") << true;
        QTest::newRow("daemon tool") << QStringLiteral("bin/vorlix") << true;
        QTest::newRow("daemon tool's library") << QStringLiteral(VORLIX_TOOL_LIBRARY_FOLDER "/libvorlix-tool.so") << false;
        QTest::newRow("menu entry") << QStringLiteral("share/applications/vorlix-desktop.desktop") << false;
        QTest::newRow("AppStream data") << QStringLiteral("share/metainfo/com.quindarvel.VorlixDesktop.metainfo.xml") << false;
        QTest::newRow("scalable icon") << QStringLiteral("share/icons/hicolor/scalable/apps/vorlix-desktop.svg") << false;
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString path = QStringLiteral("share/icons/hicolor/%1x%1/apps/vorlix-desktop.png").arg(size);
            QTest::newRow(qPrintable(QStringLiteral("icon %1").arg(size))) << path << false;
        }
    }

    void placesEachFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, program);
        const QFileInfo info(installed(path));
        QVERIFY2(info.isFile(), qPrintable(info.filePath()));
        QCOMPARE(info.isExecutable(), program);
        // A sized icon is drawn at its folder's size.
        if (path.endsWith(QLatin1String(".png"))) {
            const int size = path.section(QLatin1Char('/'), 3, 3).section(QLatin1Char('x'), 0, 0).toInt();
            QCOMPARE(QImage(info.filePath()).size(), QSize(size, size));
        }
    }

    // The validators Debian's packaging and software centres run find nothing
    // to say, not even a hint.
    void validatorsAcceptTheEntries_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate")
                                       << QStringList{installed(QStringLiteral("share/applications/vorlix-desktop.desktop"))};
        QTest::newRow("AppStream") << QStringLiteral("appstreamcli")
                                   << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                  installed(QStringLiteral("share/metainfo/com.quindarvel.VorlixDesktop.metainfo.xml"))};
    }

    void validatorsAcceptTheEntries()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const auto result = run(program, arguments);
        QVERIFY2(result, qPrintable(program));
        QVERIFY2(result->first == 0, qPrintable(result->second));
        if (program == QLatin1String("desktop-file-validate"))
            QVERIFY2(result->second.trimmed().isEmpty(), qPrintable(result->second));
    }

    // The installed tool runs its commands from the installed library, not
    // from the build folder.
    void theToolLoadsItsInstalledLibrary()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        environment.insert(QStringLiteral("VORLIX_HOME"), m_root + QStringLiteral("/tool-home"));
        const auto result = run(installed(QStringLiteral("bin/vorlix")), {QStringLiteral("no-such-command")}, environment);
        QVERIFY(result);
        const QString library = QFileInfo(installed(QStringLiteral(VORLIX_TOOL_LIBRARY_FOLDER "/libvorlix-tool.so")))
                                    .canonicalFilePath();
        QVERIFY2(result->second.contains(QStringLiteral("file=") + library)
                     || result->second.contains(installed(QStringLiteral("bin/../") + QStringLiteral(VORLIX_TOOL_LIBRARY_FOLDER))),
                 qPrintable(result->second.left(3000)));
        QVERIFY2(result->second.contains(QStringLiteral("usage: vorlix")), qPrintable(result->second.left(3000)));
    }

    // The menu entry's command, found where the installed programs lie, starts
    // the installed app beside the installed daemon: its window shows the
    // daemon's pane (its QML modules) live in the terminal page.
    void startsFromTheMenuEntry()
    {
        QSettings entry(installed(QStringLiteral("share/applications/vorlix-desktop.desktop")), QSettings::IniFormat);
        const QString command = entry.value(QStringLiteral("Desktop Entry/Exec")).toString().section(QLatin1Char(' '), 0, 0);
        QVERIFY2(!command.isEmpty() && !command.contains(QLatin1Char('/')), qPrintable(command));
        const QString app = installed(QStringLiteral("bin/") + command);
        QVERIFY2(QFileInfo(app).isExecutable(), qPrintable(app));

        RealAppRig rig;
        rig.setPrograms(app, installed(QStringLiteral("bin/vorlix")));
        // The terminal page says when it has loaded.
        rig.appEnvironment().insert(QStringLiteral("QT_LOGGING_RULES"),
                                    QStringLiteral("com.quindarvel.vorlix.RealTerminal.debug=true"));
        QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
        const QString pane = rig.tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                                       QStringLiteral("work"), QStringLiteral("-P"), QStringLiteral("-F"),
                                       QStringLiteral("#{pane_id}")});
        QVERIFY2(pane.startsWith(QLatin1Char('%')), qPrintable(rig.report()));
        rig.tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), pane, QStringLiteral("-T"), QStringLiteral("api server")});

        // The screenshot is taken once the page has loaded and the pane's
        // row is shown; its bound and the wait for the exit are for a hang.
        const QString image = rig.path(QStringLiteral("installed.png"));
        QVERIFY(rig.startApp({QStringLiteral("--screenshot"), image, QStringLiteral("--screenshot-show"),
                              QStringLiteral("terminal-viewer"), QStringLiteral("--screenshot-when"),
                              QStringLiteral("api server"), QStringLiteral("--screenshot-when-logged"),
                              QStringLiteral("PAGE_LOADED"), QStringLiteral("--screenshot-delay"),
                              QStringLiteral("120000")}));
        QVERIFY2(rig.waitForAppExit(TestTime::limit(200s)) == 0, qPrintable(rig.report()));
        QVERIFY2(!QImage(image).isNull(), qPrintable(rig.report()));
        const QString texts = RealAppRig::readText(image + QStringLiteral(".txt"));
        QVERIFY2(texts.contains(QStringLiteral("api server\n")), qPrintable(texts + rig.report()));
        QVERIFY2(rig.appLog().contains(QLatin1String("PAGE_LOADED")), qPrintable(rig.report()));
    }
};

VORLIX_TEST_MAIN_CORE(InstallTest)
#include "InstallTest.moc"
