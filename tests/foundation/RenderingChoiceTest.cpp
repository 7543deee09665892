#include <Foundation/RenderingChoice.h>

#include "support/TestMain.h"

#include <QDir>
#include <QFile>

// The renderer chosen at start and the web engine's flags, over the
// environment and the machine's GPU.
class RenderingChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("gpu");
        QTest::addColumn<bool>("software");
        QTest::newRow("GPU") << QStringList{} << true << false;
        QTest::newRow("software GL only") << QStringList{} << false << true;
        QTest::newRow("GL forced to software") << QStringList{"LIBGL_ALWAYS_SOFTWARE=1"} << true << true;
        QTest::newRow("Qt's software backend named") << QStringList{"QT_QUICK_BACKEND=software"} << true << true;
        QTest::newRow("another Qt backend named") << QStringList{"QT_QUICK_BACKEND=rhi"} << false << false;
        QTest::newRow("an RHI backend named") << QStringList{"QSG_RHI_BACKEND=opengl"} << false << false;
        QTest::newRow("empty choice is none") << QStringList{"QT_QUICK_BACKEND="} << false << true;
    }
    void decision()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, gpu);
        QFETCH(bool, software);
        QCOMPARE(RenderingChoice::decide(processEnvironment(environment), gpu) == RenderingChoice::Renderer::Software,
                 software);
    }

    void renderNode()
    {
        const QString folder = TempHome::current()->path(QStringLiteral("dri"));
        QVERIFY(QDir().mkpath(folder));
        QFile card(folder + QStringLiteral("/card0"));
        QVERIFY(card.open(QIODevice::WriteOnly));
        card.close();
        QVERIFY(!RenderingChoice::hasGpuRenderNode(folder));
        QFile render(folder + QStringLiteral("/renderD128"));
        QVERIFY(render.open(QIODevice::WriteOnly));
        render.close();
        QVERIFY(RenderingChoice::hasGpuRenderNode(folder));
        QVERIFY(!RenderingChoice::hasGpuRenderNode(TempHome::current()->path(QStringLiteral("no-such-folder"))));
    }

    void webEngineFlags_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QByteArray>("flags");
        QTest::newRow("sandboxed") << QStringList{} << QByteArray("--process-per-site");
        QTest::newRow("sandbox off") << QStringList{"QTWEBENGINE_DISABLE_SANDBOX=1"}
                                     << QByteArray("--no-zygote --process-per-site");
        QTest::newRow("sandbox off by flag, flags kept")
            << QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox  --lang=de"}
            << QByteArray("--no-sandbox --lang=de --no-zygote --process-per-site");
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
