// The terminal page in a real offscreen web view: loaded from the app's
// resources, fed frames directly.
#include "TerminalViewWindow.h"
#include "WebEngineTestMain.h"

#include "support/QmlRenderer.h"

#include <Foundation/AppVersionInfo.h>

class TerminalWebViewTest : public QObject {
    Q_OBJECT

private slots:
    void loadsThePageAndShowsOutput()
    {
        TerminalViewWindow view;
        QVERIFY2(view.waitForPage(), qPrintable(view.error()));
        QCOMPARE(view.pageContext(), QStringLiteral("initial"));
        QCOMPARE(view.host().pageState(), TerminalPageHost::PageState::Loaded);
        QCOMPARE(view.evaluate(TerminalPageCall::function(QStringLiteral("__termBuild"), {}, TerminalPageCall::Form::Value))
                     .toString(),
                 TerminalPageHost::buildStamp(AppVersionInfo::version(), AppVersionInfo::build()));

        view.delivery().ready(80, 24, QStringLiteral("takeover"), 1, false, false);
        view.delivery().output("hello \x1b[32mworld\x1b[0m\r\n$ ", 1, std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(view.screenText().contains(QLatin1String("hello world")), 10000);
        const QImage image = view.grab();
        QmlRenderer::saveToTestOutput(image, QStringLiteral("terminal-view-hello.png"));
        QVERIFY(!image.isNull());
    }
};

VORLIX_TEST_MAIN_WEBENGINE(TerminalWebViewTest)
#include "TerminalWebViewTest.moc"
