#include <Foundation/RenderingChoice.h>

#include "support/TestMain.h"

// The renderer chosen at start and the web engine's flags, over the
// environment.
class RenderingChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("software");
        // Without a GPU too: Qt Quick's software renderer loses the window's accessibility tree.
        QTest::newRow("nothing named") << QStringList{} << false;
        QTest::newRow("GL forced to software") << QStringList{"LIBGL_ALWAYS_SOFTWARE=1"} << false;
        QTest::newRow("Qt's software backend named") << QStringList{"QT_QUICK_BACKEND=software"} << true;
        QTest::newRow("another Qt backend named") << QStringList{"QT_QUICK_BACKEND=rhi"} << false;
        QTest::newRow("an RHI backend named") << QStringList{"QSG_RHI_BACKEND=opengl"} << false;
        QTest::newRow("empty choice is none") << QStringList{"QT_QUICK_BACKEND="} << false;
    }
    void decision()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, software);
        QCOMPARE(RenderingChoice::decide(processEnvironment(environment)) == RenderingChoice::Renderer::Software,
                 software);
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
