// The awaiting-you card on its own: options or the reply field, chosen by the
// options alone; a reply is sent trimmed and the field empties at once;
// nothing answers while an answer is in flight, but dismiss still does; the
// error line; the card answered by keyboard; the card as a screen reader
// meets it; and the card's width in narrow and wide spaces.

#include "support/QmlRenderer.h"
#include "support/TestMain.h"

#include <Foundation/LanguageManager.h>
#include <Panes/AwaitingPromptItem.h>
#include <UiKit/AccessibilityAnnouncer.h>

#include <QAccessible>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every prompt made here has the same id, so tests tell cards apart by question and options alone.
AwaitingPromptItem promptWith(const QString &question, const QStringList &labels,
                              ApprovalSelectionStyle style = ApprovalSelectionStyle::Numbered)
{
    AwaitingPrompt prompt;
    prompt.id = QStringLiteral("card");
    prompt.question = question;
    prompt.selectionStyle = style;
    // Numbers and values count from 1 while the list counts from 0: the labels "Yes" and "No" get
    // the values "1" and "2". An empty list leaves the prompt without options, which is how the
    // reply field is brought up.
    for (int i = 0; i < labels.size(); ++i)
        prompt.options.append(ApprovalOption{i + 1, labels.at(i), QString::number(i + 1)});
    return AwaitingPromptItem(prompt);
}

// Hosts one card in a window of its own and records what the card signals. The QML wrapper turns
// signals into properties (`answered`, `sent`, `dismissed`), so that a test can read them back by
// name after acting on the card.
class CardWindow {
public:
    // If the QML fails to load, there is no card and the window stays hidden. Tests therefore
    // check error() before anything else, as the other helpers reach into the card without a check
    // of their own.
    explicit CardWindow(const AwaitingPromptItem &prompt, int width = 600)
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        // The handlers assign a new array made by concat, so the lists keep the order in which the
        // signals came. An answer is recorded by its option's value, not by its label.
        component.setData(R"(
import QtQuick
import Vorlix.TerminalViewer
ApprovalCardView {
    property var answered: []
    property var sent: []
    property int dismissed: 0
    onAnswer: option => answered = answered.concat([option.value])
    onSendFreeText: text => sent = sent.concat([text])
    onDismiss: dismissed += 1
}
)",
                          QUrl(QStringLiteral("qrc:/approval-card.qml")));
        // The prompt is an initial property, so it is in place before the card's bindings are
        // first evaluated and the card never shows without one.
        m_card.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("prompt"), QVariant::fromValue(prompt)}})));
        m_error = component.errorString();
        if (m_card) {
            m_window.resize(width, 400);
            m_card->setParentItem(m_window.contentItem());
            // The card is given the window's width explicitly, because a child item doesn't follow
            // its parent's size by itself. The width tests rest on this.
            m_card->setWidth(width);
            m_window.show();
        }
    }

    QString error() const { return m_card ? QString() : m_error; }
    QQuickItem *card() const { return m_card.get(); }
    QQuickItem *item(const char *name) const { return QmlRenderer::findItem(m_card.get(), QString::fromLatin1(name)); }
    bool visible(const char *name) const { return item(name) && item(name)->isVisible(); }
    QStringList list(const char *name) const { return m_card->property(name).toStringList(); }
    // Emits the button's signal directly, without a mouse event, so it works on a disabled button
    // too. Whether a button can be pressed has to be checked through isEnabled().
    void click(const char *name) { QMetaObject::invokeMethod(item(name), "clicked"); }
    void typeReply(const QString &text) { item("approvalReplyField")->setProperty("text", text); }
    void key(Qt::Key key) { QTest::keyClick(&m_window, key); }
    QString focused() const { return m_window.activeFocusItem() ? m_window.activeFocusItem()->objectName() : QString(); }
    // The ring is looked up inside the named item, because the object name "focusRing" is not
    // unique to one button.
    bool ringShows(const char *name) const
    {
        QQuickItem *ring = QmlRenderer::findItem(item(name), QStringLiteral("focusRing"));
        return ring && ring->isVisible();
    }
    void pressReturn()
    {
        // The key goes to whatever item has the window's focus, so the field must take it first.
        item("approvalReplyField")->forceActiveFocus();
        QTest::keyClick(&m_window, Qt::Key_Return);
    }

private:
    // Declaration order matters: members are destroyed from the last to the first, so the card
    // goes before the window it is parented to, and the engine that runs its QML goes last.
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_card;
    QString m_error;
};

} // namespace

// Each test builds its own CardWindow, so no recorded answers or focus carry over from one case to
// the next.
class ApprovalCardViewTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts are English literals, so the language is fixed instead of being taken
    // from the system.
    void initTestCase() { LanguageManager::shared().setLanguage(QStringLiteral("en")); }

    // The rows cross styles with options to show that the style has no say: yes-no without options
    // still gets the reply field, and free text with options still gets buttons.
    void answerAreaFollowsTheOptions_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("showsOptions");
        QTest::newRow("numbered with options") << int(ApprovalSelectionStyle::Numbered) << QStringList{"Yes", "No"} << true;
        QTest::newRow("numbered without options") << int(ApprovalSelectionStyle::Numbered) << QStringList{} << false;
        QTest::newRow("yes-no without options") << int(ApprovalSelectionStyle::YesNo) << QStringList{} << false;
        QTest::newRow("free text with options") << int(ApprovalSelectionStyle::FreeTextOptions) << QStringList{"Go"} << true;
    }

    void answerAreaFollowsTheOptions()
    {
        QFETCH(int, style);
        QFETCH(QStringList, labels);
        QFETCH(bool, showsOptions);
        CardWindow view(promptWith(QStringLiteral("Proceed?"), labels, ApprovalSelectionStyle(style)));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        // The two areas exclude one another, so both are checked: a card showing both, or neither,
        // fails.
        QCOMPARE(view.visible("approvalOptions"), showsOptions);
        QCOMPARE(view.visible("approvalReplyArea"), !showsOptions);
        QCOMPARE(view.item("approvalHeading")->property("text").toString(), QStringLiteral("APPROVAL NEEDED"));
        QVERIFY(view.visible("approvalQuestion"));
        QVERIFY(!view.visible("approvalError"));
    }

    // To a screen reader the card is an alert named by its heading and
    // question, announced as it comes; the heading is in the tree; each
    // option carries the question; an error line is announced too.
    void cardIsAnAnnouncedAlert()
    {
        // The spy has to exist before the card, because the card is announced while it is being
        // built and a later spy would miss it.
        QSignalSpy announced(AccessibilityAnnouncer::instance(), &AccessibilityAnnouncer::announced);
        CardWindow view(promptWith(QStringLiteral("Merge the branch?"), {QStringLiteral("Merge it"), QStringLiteral("Hold")}));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        // Exactly one announcement is expected, with heading and question joined in it, so a
        // screen reader doesn't read the card twice.
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.first().first().toString(), QStringLiteral("APPROVAL NEEDED: Merge the branch?"));
        QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(view.item("approvalCard"));
        QVERIFY(alert);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        QCOMPARE(alert->text(QAccessible::Name), QStringLiteral("APPROVAL NEEDED: Merge the branch?"));
        QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(view.item("approvalHeading"));
        QVERIFY(heading);
        QCOMPARE(heading->role(), QAccessible::Heading);
        QCOMPARE(heading->text(QAccessible::Name), QStringLiteral("APPROVAL NEEDED"));
        QAccessibleInterface *option = QAccessible::queryAccessibleInterface(view.item("approvalOption1"));
        QVERIFY(option);
        QCOMPARE(option->text(QAccessible::Name), QStringLiteral("Merge it"));
        QCOMPARE(option->text(QAccessible::Description), QStringLiteral("Merge the branch?"));

        // The error is set on a card that is already up. It has to add a second announcement
        // carrying the error alone, without the heading and question being repeated.
        view.card()->setProperty("errorText", QStringLiteral("The agent didn't take the answer."));
        QCOMPARE(announced.count(), 2);
        QCOMPARE(announced.last().first().toString(), QStringLiteral("The agent didn't take the answer."));
    }

    void optionCarriesItsValueAndEmptyQuestionLeavesNoLine()
    {
        CardWindow view(promptWith(QString(), {QStringLiteral("Ship it"), QStringLiteral("Not now")}));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QVERIFY(!view.visible("approvalQuestion"));
        // The second option is used because its value "2" differs from its label and from its
        // index 1, so sending either of those instead would fail.
        view.click("approvalOption2");
        QCOMPARE(view.list("answered"), QStringList{QStringLiteral("2")});
    }

    void replyIsSentTrimmedAndTheFieldEmpties()
    {
        CardWindow view(promptWith(QStringLiteral("What next?"), {}));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        // A reply of nothing but white space can't be sent by button or by Return, and the refused
        // text stays in the field as it was typed.
        view.typeReply(QStringLiteral(" \n  "));
        QVERIFY(!view.item("approvalSend")->isEnabled());
        view.pressReturn();
        QVERIFY(view.list("sent").isEmpty());
        QCOMPARE(view.item("approvalReplyField")->property("text").toString(), QStringLiteral(" \n  "));

        // Spaces and the line break are cut at both ends while the one inside stays: "  fix it\n"
        // is sent as "fix it".
        view.typeReply(QStringLiteral("  fix it\n"));
        QVERIFY(view.item("approvalSend")->isEnabled());
        view.click("approvalSend");
        QCOMPARE(view.list("sent"), QStringList{QStringLiteral("fix it")});
        QCOMPARE(view.item("approvalReplyField")->property("text").toString(), QString());

        // The second reply goes by Return, which shows that both ways of sending work and that the
        // field can be used again after it was emptied.
        view.typeReply(QStringLiteral("again"));
        view.pressReturn();
        QCOMPARE(view.list("sent"), (QStringList{QStringLiteral("fix it"), QStringLiteral("again")}));
    }

    // Answered by keyboard: Tab walks the card's buttons, the one that has the
    // keyboard shows it, and Return presses it.
    void answeredByKeyboard()
    {
        CardWindow view(promptWith(QStringLiteral("Proceed?"), {QStringLiteral("Ship it"), QStringLiteral("Not now")}));
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        // The Tab reason marks this as focus from the keyboard, which a focus ring can depend on;
        // plain focus might not show it.
        view.item("approvalDismiss")->forceActiveFocus(Qt::TabFocusReason);
        QStringList walked;
        // Three stops need two Tabs. The last round sends none, so the focus is still on the
        // second option when Return is pressed below.
        for (int i = 0; i < 3; ++i) {
            walked << view.focused();
            QVERIFY2(view.ringShows(qPrintable(view.focused())), qPrintable(view.focused()));
            if (i < 2)
                view.key(Qt::Key_Tab);
        }
        QCOMPARE(walked, (QStringList{QStringLiteral("approvalDismiss"), QStringLiteral("approvalOption1"),
                                      QStringLiteral("approvalOption2")}));
        view.key(Qt::Key_Return);
        QCOMPARE(view.list("answered"), QStringList{QStringLiteral("2")});
    }

    void nothingAnswersWhileAnAnswerIsInFlight()
    {
        // One round has an option and the other has none, so that both the buttons and the reply
        // field are tried while an answer is in flight.
        for (const QStringList &labels : {QStringList{QStringLiteral("Yes")}, QStringList{}}) {
            CardWindow view(promptWith(QStringLiteral("Proceed?"), labels));
            QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
            // The text is typed before the answer starts. With an empty field Send would be
            // disabled anyway, and the check below would prove nothing.
            if (labels.isEmpty())
                view.typeReply(QStringLiteral("go"));
            view.card()->setProperty("isAnswering", true);
            view.card()->setProperty("errorText", QStringLiteral("Couldn't answer <b>now</b>"));
            if (labels.isEmpty()) {
                QVERIFY(!view.item("approvalSend")->isEnabled());
                QVERIFY(!view.item("approvalReplyField")->isEnabled());
                // Calling the function goes round the disabled button and field, so this shows
                // that sending itself refuses while an answer is in flight.
                QMetaObject::invokeMethod(view.card(), "sendReply");
                QVERIFY(view.list("sent").isEmpty());
            } else {
                QVERIFY(!view.item("approvalOption1")->isEnabled());
                QCOMPARE(view.item("approvalOption1")->opacity(), 0.5);
            }
            QVERIFY(view.visible("approvalError"));
            QCOMPARE(view.item("approvalError")->property("text").toString(), QStringLiteral("Couldn't answer <b>now</b>"));
            // Dismiss must work in both rounds. The count is 1 each time because each round has a
            // new card.
            view.click("approvalDismiss");
            QCOMPARE(view.card()->property("dismissed").toInt(), 1);
        }
    }

    // The card leaves 32 in all beside it until it reaches its greatest width of 460: 400 - 32 =
    // 368 and 491 - 32 = 459. At 492 the two rules meet, and from there on it stays at 460, as in
    // the 900 row.
    void widthInNarrowAndWideSpaces_data()
    {
        QTest::addColumn<int>("space");
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 400 << 368;
        QTest::newRow("just under 492") << 491 << 459;
        QTest::newRow("wide") << 900 << 460;
    }

    void widthInNarrowAndWideSpaces()
    {
        QFETCH(int, space);
        QFETCH(int, width);
        CardWindow view(promptWith(QStringLiteral("Proceed?"), {QStringLiteral("Yes")}), space);
        QVERIFY2(view.error().isEmpty(), qPrintable(view.error()));
        QQuickItem *frame = view.item("approvalCard");
        QCOMPARE(int(frame->width()), width);
        // What is left over is split evenly to centre the card: (400 - 368) / 2 = 16 and (900 -
        // 460) / 2 = 220.
        QCOMPARE(int(frame->x()), (space - width) / 2);
    }
};

VORLIX_TEST_MAIN_GUI(ApprovalCardViewTest)
#include "ApprovalCardViewTest.moc"
