#include "support/TestMain.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>
#include <UiKit/ActionableFailureResolver.h>
#include <Foundation/LoadState.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// A page's store as far as the view sees it: it publishes its load state and
// announces it again when the language changes, as the app's stores do.
class LoadStatePublisher : public QObject {
    Q_OBJECT
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
public:
    explicit LoadStatePublisher(LoadState state) : m_state(std::move(state))
    {
        connect(&LanguageManager::shared(), &LanguageManager::languageChanged, this,
                &LoadStatePublisher::loadStateChanged);
    }
    const LoadState &loadState() const { return m_state; }

Q_SIGNALS:
    void loadStateChanged();

private:
    LoadState m_state;
};

// The one load state and its view, bound to a store as pages bind it: each
// kind draws its own row and only it, a failure or notice already on screen
// is worded again when the store announces it after a language switch, and a
// relay's own words in a failure read in their written order.
class LoadStateViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LanguageManager::shared().setLanguage(QStringLiteral("en")); }
    void cleanup() { LanguageManager::shared().setLanguage(QStringLiteral("en")); }
    void eachKindDrawsItsRow_data();
    void eachKindDrawsItsRow();
    void shownTextsFollowTheLanguage_data();
    void shownTextsFollowTheLanguage();
    void aLongFailureKeepsItsTitleAndButtonInView();
    void aRelaysWordsReadInTheirWrittenOrder();
    void theCompactFormIsOneRowWithItsAction_data();
    void theCompactFormIsOneRowWithItsAction();

private:
    std::unique_ptr<QQuickItem> makeView(QQmlEngine &engine, const LoadState &state, const QByteArray &more = {});
    ActionableFailureResolver m_resolver{nullptr};
    std::unique_ptr<LoadStatePublisher> m_store;
};

namespace {
const QStringList rowNames{QStringLiteral("loadStateLoading"), QStringLiteral("loadStateEmpty"),
                           QStringLiteral("loadStateUnavailable"), QStringLiteral("loadStateFailed")};

QQuickItem *row(QQuickItem *view, const QString &name) { return view->findChild<QQuickItem *>(name); }

QString shownMessage(QQuickItem *view, const QString &rowName)
{
    return row(row(view, rowName), QStringLiteral("emptyStateMessage"))->property("text").toString();
}

// The view drawn in a window of its size.
bool shownInWindow(QQuickWindow &window, QQuickItem *view)
{
    window.resize(400, 300);
    view->setParentItem(window.contentItem());
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}
} // namespace

std::unique_ptr<QQuickItem> LoadStateViewTest::makeView(QQmlEngine &engine, const LoadState &state, const QByteArray &more)
{
    QmlStores::provide(engine, m_resolver);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Vorlix.UiKit\n"
                      "LoadStateView { required property QtObject store; load: store.loadState;"
                      " width: 400; height: 300; loadingText: 'reading'; emptyTitle: 'none';"
                      " unavailableTitle: 'off'; failedTitle: 'broke'; retry: function() { retried = true }"
                      " property bool retried: false\n" + more + " }",
                      QUrl(QStringLiteral("qrc:/view.qml")));
    m_store = std::make_unique<LoadStatePublisher>(state);
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("store"), QVariant::fromValue<QObject *>(m_store.get())}})));
    if (!view)
        qWarning() << component.errorString();
    return view;
}

void LoadStateViewTest::eachKindDrawsItsRow_data()
{
    QTest::addColumn<LoadState>("state");
    QTest::addColumn<bool>("listShown");
    QTest::addColumn<QString>("shown");

    QTest::newRow("idle reads as loading") << LoadState::idle() << false << QStringLiteral("loadStateLoading");
    QTest::newRow("loading") << LoadState::loading() << false << QStringLiteral("loadStateLoading");
    QTest::newRow("loaded draws nothing") << LoadState::loaded() << false << QString();
    QTest::newRow("empty") << LoadState::forCount(0) << false << QStringLiteral("loadStateEmpty");
    QTest::newRow("unavailable") << LoadState::unavailable(QStringLiteral("macos.inbox_view.loading"))
                                 << false << QStringLiteral("loadStateUnavailable");
    QTest::newRow("failed") << LoadState::failed(RelayFailure::refusal(QStringLiteral("boom"), 500)) << false
                            << QStringLiteral("loadStateFailed");
    QTest::newRow("a shown list wins over loading") << LoadState::loading() << true << QString();
    QTest::newRow("a shown list wins over a failure")
        << LoadState::failed(RelayFailure::refusal(QStringLiteral("boom"), 500)) << true << QString();
}

void LoadStateViewTest::eachKindDrawsItsRow()
{
    QFETCH(LoadState, state);
    QFETCH(bool, listShown);
    QFETCH(QString, shown);

    QQmlEngine engine;
    auto view = makeView(engine, state);
    QVERIFY(view);
    view->setProperty("listShown", listShown);
    for (const QString &name : rowNames) {
        QVERIFY2(row(view.get(), name), qPrintable(name));
        QCOMPARE(row(view.get(), name)->isVisible(), name == shown);
    }
    QCOMPARE(view->isVisible(), !shown.isEmpty());
    QCOMPARE(view->implicitHeight() > 0, !shown.isEmpty());

    if (state.isFailed() && !listShown) {
        // No rule explains a 500: the page's retry is offered and runs.
        auto *button = row(row(view.get(), shown), QStringLiteral("emptyStatePrimary"));
        QVERIFY(button->isVisible());
        QMetaObject::invokeMethod(button, "clicked");
        QVERIFY(view->property("retried").toBool());
    }
}

void LoadStateViewTest::shownTextsFollowTheLanguage_data()
{
    QTest::addColumn<LoadState>("state");
    QTest::addColumn<QString>("rowName");

    QTest::newRow("a refusal a rule explains")
        << LoadState::failed(RelayFailure::refusal(QStringLiteral("HTTP 401 unauthorized"), 401))
        << QStringLiteral("loadStateFailed");
    QTest::newRow("the app's own failure")
        << LoadState::failed(QStringLiteral("macos.inbox_view.loading")) << QStringLiteral("loadStateFailed");
    QTest::newRow("an unavailable notice")
        << LoadState::unavailable(QStringLiteral("macos.inbox_view.loading")) << QStringLiteral("loadStateUnavailable");
    QTest::newRow("an empty notice")
        << LoadState::empty(QStringLiteral("macos.inbox_view.loading")) << QStringLiteral("loadStateEmpty");
}

void LoadStateViewTest::shownTextsFollowTheLanguage()
{
    QFETCH(LoadState, state);
    QFETCH(QString, rowName);

    QQmlEngine engine;
    auto view = makeView(engine, state);
    QVERIFY(view);
    const QString english = shownMessage(view.get(), rowName);
    QCOMPARE(english, state.text());
    QVERIFY(!english.isEmpty());

    LanguageManager::shared().setLanguage(QStringLiteral("de"));
    const QString german = shownMessage(view.get(), rowName);
    QCOMPARE(german, state.text());
    QVERIFY2(german != english, qPrintable(german));
}

// A relay's refusal of 3,000 characters in a view of 400 by 300: the message
// takes a bounded height and scrolls, the title and the retry stay inside
// the view.
void LoadStateViewTest::aLongFailureKeepsItsTitleAndButtonInView()
{
    QString message;
    for (int word = 0; message.size() < 3000; ++word)
        message += QStringLiteral("upstream%1 ").arg(word);
    QQmlEngine engine;
    auto view = makeView(engine, LoadState::failed(RelayFailure::refusal(message, 500)));
    QVERIFY(view);
    QQuickWindow window;
    QVERIFY(shownInWindow(window, view.get()));

    QQuickItem *failed = row(view.get(), QStringLiteral("loadStateFailed"));
    QVERIFY(failed && failed->isVisible());
    const QRectF bounds(0, 0, view->width(), view->height());
    const auto inView = [&](const char *name) {
        QQuickItem *item = row(failed, QString::fromLatin1(name));
        return item && item->isVisible() && item->height() > 0
               && bounds.contains(item->mapRectToItem(view.get(), QRectF(0, 0, item->width(), item->height())));
    };
    QTRY_VERIFY(inView("emptyStateTitle"));
    QTRY_VERIFY(inView("emptyStatePrimary"));
    QQuickItem *text = row(failed, QStringLiteral("emptyStateMessage"));
    QVERIFY(text);
    QCOMPARE(text->property("text").toString(), message);
}

// The relay's own words, with a right-to-left override in them, read in
// the order written (the lines they run over kept).
void LoadStateViewTest::aRelaysWordsReadInTheirWrittenOrder()
{
    QQmlEngine engine;
    auto view = makeView(engine, LoadState::failed(RelayFailure::refusal(QStringLiteral("quota \u202Edesaeler\u202C\nretry later"), 500)));
    QVERIFY(view);
    const QString message = shownMessage(view.get(), QStringLiteral("loadStateFailed"));
    QVERIFY2(!message.contains(QChar(0x202E)) && !message.contains(QChar(0x202C)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("quota desaeler\nretry later")), qPrintable(message));
}

void LoadStateViewTest::theCompactFormIsOneRowWithItsAction_data()
{
    QTest::addColumn<LoadState>("state");
    QTest::addColumn<QString>("rowName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("actionName");

    QTest::newRow("loading") << LoadState::loading() << QStringLiteral("loadStateLoading") << QStringLiteral("reading")
                             << QString();
    QTest::newRow("empty") << LoadState::forCount(0) << QStringLiteral("loadStateEmpty") << QStringLiteral("none")
                           << QString();
    QTest::newRow("unavailable, with its action") << LoadState::unavailable() << QStringLiteral("loadStateUnavailable")
                                                  << QStringLiteral("off") << QStringLiteral("sign-in");
    QTest::newRow("failed, with the retry") << LoadState::failed(RelayFailure::refusal(QStringLiteral("boom"), 500))
                                            << QStringLiteral("loadStateFailed") << QStringLiteral("broke")
                                            << QStringLiteral("failure-action-retry");
}

// The compact form, for a state inside a section of a page: the state's
// title with its message in one short row (a failure no rule explains keeps
// the relay's words under the general sentence), its button beside them and
// working; the full form of the same state stays as tall as it was.
void LoadStateViewTest::theCompactFormIsOneRowWithItsAction()
{
    QFETCH(LoadState, state);
    QFETCH(QString, rowName);
    QFETCH(QString, title);
    QFETCH(QString, actionName);

    QQmlEngine engine;
    auto view = makeView(engine, state,
                         "compact: true; loadingMessage: 'a moment'; emptyMessage: 'all done';"
                         " unavailableMessage: 'sign in first'; unavailableActionTitle: 'Sign In';"
                         " unavailableActionName: 'sign-in'; unavailableAction: function() { acted = true }"
                         " unexplainedMessage: 'try later'; property bool acted: false");
    QVERIFY(view);
    QQuickWindow window;
    QVERIFY(shownInWindow(window, view.get()));

    QQuickItem *shown = row(view.get(), rowName);
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(row(shown, QStringLiteral("sectionTitle"))->property("text").toString(), title);
    QVERIFY(row(shown, QStringLiteral("sectionMessage"))->isVisible());
    QTRY_VERIFY(view->implicitHeight() > 0);
    const qreal compactHeight = view->implicitHeight();
    // One row: a title and a message line inside the card's padding.
    QVERIFY2(compactHeight < 100, qPrintable(QString::number(compactHeight)));
    // Laid out at that height, as a page's column lays it out.
    view->setHeight(compactHeight);

    if (state.isFailed()) {
        QCOMPARE(row(shown, QStringLiteral("sectionMessage"))->property("text").toString(), QStringLiteral("try later"));
        QCOMPARE(row(shown, QStringLiteral("sectionDetail"))->property("text").toString(), QStringLiteral("boom"));
    }
    if (!actionName.isEmpty()) {
        QQuickItem *button = row(shown, actionName);
        QVERIFY(button && button->isVisible());
        QTRY_VERIFY(button->height() > 0
                    && button->mapRectToItem(view.get(), QRectF(0, 0, button->width(), button->height())).bottom()
                           <= compactHeight);
        QMetaObject::invokeMethod(button, "clicked");
        QVERIFY(view->property(state.isFailed() ? "retried" : "acted").toBool());
    }

    // The full form of a page-wide state is taller (its loading row is a line).
    if (!state.isBusy()) {
        view->setProperty("compact", false);
        QTRY_VERIFY(view->implicitHeight() > compactHeight);
    }
}

VORLIX_TEST_MAIN_GUI(LoadStateViewTest)
#include "LoadStateViewTest.moc"
