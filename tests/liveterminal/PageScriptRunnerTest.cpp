// Evaluations through the page-script runner against the stand-in page: the
// answers to two evaluations that come in one turn of the loop each reach
// their own evaluation.
#include "JsPage.h"

#include "support/TestMain.h"

#include <QCoroTask>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> evaluateInto(PageScriptRunner *page, QString script, std::shared_ptr<std::optional<QVariant>> answer)
{
    *answer = co_await page->evaluate(std::move(script), 20s);
}

} // namespace

class PageScriptRunnerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersInOneTurnReachTheirEvaluations()
    {
        JsPage page;
        page.setManualAnswers(true);
        auto first = std::make_shared<std::optional<QVariant>>();
        auto second = std::make_shared<std::optional<QVariant>>();
        QCoro::Task<> one = evaluateInto(&page, QStringLiteral("1 + 1"), first);
        QCoro::Task<> two = evaluateInto(&page, QStringLiteral("2 + 2"), second);
        QVERIFY(page.answer());
        QVERIFY(page.answer());
        QTRY_VERIFY(first->has_value() && second->has_value());
        QCOMPARE((*first)->toInt(), 2);
        QCOMPARE((*second)->toInt(), 4);
    }
};

VORLIX_TEST_MAIN_CORE(PageScriptRunnerTest)
#include "PageScriptRunnerTest.moc"
