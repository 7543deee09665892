/*
 * Feeds RenderingChoice made-up surroundings instead of the machine's own: an environment built
 * from "NAME=value" strings and a temporary folder in place of the device directory. One table
 * covers the choice between software and other rendering, the other the exact flag string for the
 * web engine.
 */
#include <Foundation/RenderingChoice.h>

#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// The renderer chosen at start and the web engine's flags, over the
// environment.
class RenderingChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<bool>("software");
        const QStringList gpu{"dri/card0", "dri/renderD128"};
        QTest::newRow("a GPU, nothing named") << QStringList{} << gpu << false;
        QTest::newRow("a render node alone") << QStringList{} << QStringList{"dri/renderD128"} << false;
        QTest::newRow("NVIDIA's own driver") << QStringList{} << QStringList{"nvidia0"} << false;
        QTest::newRow("no GPU") << QStringList{} << QStringList{} << true;
        // A dri folder holding just the by-path directory has no card or render node, so it counts
        // as no GPU.
        QTest::newRow("an empty dri folder") << QStringList{} << QStringList{"dri/by-path"} << true;
        QTest::newRow("GL forced to software") << QStringList{"LIBGL_ALWAYS_SOFTWARE=1"} << gpu << true;
        QTest::newRow("software named, with a GPU") << QStringList{"QT_QUICK_BACKEND=software"} << gpu << true;
        // A backend named in the environment outranks the device check: without the variable, the
        // same empty device list gives software.
        QTest::newRow("another Qt backend named, no GPU") << QStringList{"QT_QUICK_BACKEND=rhi"} << QStringList{}
                                                          << false;
        QTest::newRow("an RHI backend named, no GPU") << QStringList{"QSG_RHI_BACKEND=opengl"} << QStringList{}
                                                      << false;
        // A variable set to nothing is treated as unset, so the GPU decides.
        QTest::newRow("empty choice is none") << QStringList{"QT_QUICK_BACKEND="} << gpu << false;
    }
    void decision()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, devices);
        QFETCH(bool, software);
        QTemporaryDir dev;
        QVERIFY(dev.isValid());
        for (const QString &device : devices) {
            // For "dri/card0" this makes "dri"; for "nvidia0" the path is ".", which already
            // exists, and mkpath still succeeds.
            QVERIFY(QDir(dev.path()).mkpath(QFileInfo(device).path()));
            QFile node(dev.filePath(device));
            // by-path becomes a directory; the other names become empty regular files, so decide
            // has to accept them without their being real device nodes.
            QVERIFY(device.endsWith(QLatin1String("by-path")) ? QDir(dev.path()).mkpath(device)
                                                               : node.open(QIODevice::WriteOnly));
        }
        QCOMPARE(RenderingChoice::decide(processEnvironment(environment), dev.path())
                     == RenderingChoice::Renderer::Software,
                 software);
    }

    void webEngineFlags_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QByteArray>("flags");
        QTest::newRow("sandboxed") << QStringList{} << QByteArray("--process-per-site");
        QTest::newRow("sandbox off") << QStringList{"QTWEBENGINE_DISABLE_SANDBOX=1"}
                                     << QByteArray("--no-zygote --process-per-site");
        // Given flags come first and the missing ones are appended. The double space collapses to
        // one, and --no-sandbox brings in --no-zygote just as the variable does in the row above.
        QTest::newRow("sandbox off by flag, flags kept")
            << QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox  --lang=de"}
            << QByteArray("--no-sandbox --lang=de --no-zygote --process-per-site");
        // Both flags are already there, so nothing is added and their given order stays.
        QTest::newRow("given flags not repeated")
            << QStringList{"QTWEBENGINE_DISABLE_SANDBOX=1", "QTWEBENGINE_CHROMIUM_FLAGS=--process-per-site --no-zygote"}
            << QByteArray("--process-per-site --no-zygote");
    }
    void webEngineFlags()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, flags);
        QCOMPARE(RenderingChoice::webEngineFlags(processEnvironment(environment)), flags);
    }

private:
    // Starts from an empty environment, so variables of the machine running the test cannot sway a
    // result. Each entry splits at its first equals sign only: a value such as "--no-sandbox
    // --lang=de" keeps its own, and "QT_QUICK_BACKEND=" yields a variable with an empty value.
    static QProcessEnvironment processEnvironment(const QStringList &entries)
    {
        QProcessEnvironment environment;
        for (const QString &entry : entries)
            environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        return environment;
    }
};

VORLIX_TEST_MAIN_CORE(RenderingChoiceTest)
#include "RenderingChoiceTest.moc"
