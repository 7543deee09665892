/*
 * Drives a TerminalComposer directly through its methods: a test sets a draft, presses keys or
 * calls an action, then compares what the recording target collected with what became of the
 * draft. Every test case builds its own target and composer, so drafts, history and sent keys
 * never carry over. Sends that should happen are awaited with QTRY_COMPARE, while draft, palette
 * and recall state is read straight after the call.
 */
#include <NativeTerminals/TerminalComposer.h>

#include "support/RecordingComposerTarget.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QSignalSpy>

namespace {
// Held as int because handleKey takes its modifiers that way. With Up and Down this pair walks the
// sent history; Control alone still sends the arrow to the pane.
constexpr int commandModifiers = Qt::ControlModifier | Qt::ShiftModifier;

// The target is declared first so that it is destroyed last and outlives the composer pointing at
// it.
struct Composer {
    RecordingComposerTarget target;
    TerminalComposer composer;
    // Starts on pane %1, able to send, so a test only sets up what differs from a ready pane.
    Composer(const QString &kind = QStringLiteral("claude"))
    {
        target.selectPane(QStringLiteral("%1"), kind, QStringLiteral("build agent"));
        target.setCanSend(true);
        composer.setTarget(&target);
    }
    // The result tells whether the composer took the key; false means it left the key alone.
    bool key(int key, int modifiers = Qt::NoModifier) { return composer.handleKey(key, modifiers, true); }
};
} // namespace

// The composer bar's rules against a recording pane viewer: what Return
// sends, the palette from the keyboard, recall and the shell keys.
class TerminalComposerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void returnSends_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("draftAfter");
        QTest::addColumn<QStringList>("history");
        QTest::newRow("empty draft sends Enter") << "" << true << QStringList{} << QStringList{"Enter"} << ""
                                                 << QStringList{};
        // A blank draft counts as empty for sending, yet its whitespace is kept, not cleared.
        QTest::newRow("blank draft sends Enter") << "  \n" << true << QStringList{} << QStringList{"Enter"} << "  \n"
                                                 << QStringList{};
        QTest::newRow("text is sent as typed, recorded trimmed")
            << "  hello  " << true << QStringList{"  hello  "} << QStringList{} << "" << QStringList{"hello"};
        // The target records the attempt even when it refuses, so the text appears in the sent
        // list while draft and history stay untouched.
        QTest::newRow("refused text stays") << " hi " << false << QStringList{" hi "} << QStringList{} << " hi "
                                            << QStringList{};
    }
    void returnSends()
    {
        QFETCH(QString, draft);
        QFETCH(bool, accepting);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, keys);
        QFETCH(QString, draftAfter);
        QFETCH(QStringList, history);
        Composer c;
        c.target.setAccepting(accepting);
        c.composer.setDraft(draft);
        QSignalSpy focus(&c.composer, &TerminalComposer::focusRequested);
        c.composer.returnPressed(false);
        // Each row expects either a text or a key, so joining the two lists also catches an
        // unexpected send of the other kind.
        QTRY_COMPARE(c.target.sentTexts() + c.target.sentKeys(), texts + keys);
        QCOMPARE(c.composer.draft(), draftAfter);
        QCOMPARE(c.target.sentHistory(QStringLiteral("%1")), history);
        // A filled history marks accepted text, the one case that asks for focus back; a bare
        // Enter or a refused text does not.
        QCOMPARE(focus.size(), history.isEmpty() ? 0 : 1);
    }

    void nothingIsSentWhileBlocked_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("canSend");
        QTest::addColumn<bool>("sending");
        QTest::addColumn<bool>("composing");
        // Return through returnPressed does not pick a palette row; picking goes through
        // handleKey, as in paletteFromTheKeyboard.
        QTest::newRow("palette shown") << "/c" << true << false << false;
        QTest::newRow("cannot send") << "hi" << false << false << false;
        QTest::newRow("already sending") << "hi" << true << true << false;
        QTest::newRow("input method composing") << "hi" << true << false << true;
    }
    void nothingIsSentWhileBlocked()
    {
        QFETCH(QString, draft);
        QFETCH(bool, canSend);
        QFETCH(bool, sending);
        QFETCH(bool, composing);
        Composer c;
        c.composer.setDraft(draft);
        c.target.setCanSend(canSend);
        c.target.setSending(sending);
        c.composer.returnPressed(composing);
        // submit() takes no composing flag, so it could not know about the input method; that row
        // is checked through returnPressed alone.
        if (!composing)
            c.composer.submit();
        // Gives a delayed send the chance to arrive, since the empty lists checked next would
        // otherwise prove little.
        TestWait::run(20);
        QVERIFY(c.target.sentTexts().isEmpty());
        QVERIFY(c.target.sentKeys().isEmpty());
        QCOMPARE(c.composer.draft(), draft);
    }

    void paletteFromTheKeyboard()
    {
        Composer c;
        c.composer.setDraft(QStringLiteral("/c"));
        QVERIFY(c.composer.paletteShown());
        QCOMPARE(c.composer.palette()->count(), 3);
        // Selection wraps: with three rows, Up from row 0 lands on 2 and Down from 2 returns to 0.
        QVERIFY(c.key(Qt::Key_Up));
        QCOMPARE(c.composer.paletteSelection(), 2);
        QVERIFY(c.key(Qt::Key_Down));
        QCOMPARE(c.composer.paletteSelection(), 0);
        QVERIFY(c.key(Qt::Key_Escape));
        QVERIFY(!c.composer.paletteShown());
        QVERIFY(!c.key(Qt::Key_Escape));
        // Typing again shows it with the first row highlighted.
        c.composer.setDraft(QStringLiteral("/co"));
        QVERIFY(c.composer.paletteShown());
        QCOMPARE(c.composer.paletteSelection(), 0);
        // A highlight left beyond a shrunken list picks the last row.
        c.composer.setPaletteSelection(5);
        QVERIFY(c.key(Qt::Key_Return));
        // Picking a row replaces the draft with the command and a trailing space. That hides the
        // palette though the draft still counts as a slash command, and nothing is sent yet.
        QCOMPARE(c.composer.draft(), QStringLiteral("/cost "));
        QVERIFY(!c.composer.paletteShown());
        QVERIFY(c.composer.slashCommandDraft());
        QVERIFY(c.target.sentKeys().isEmpty());
    }

    void paletteFollowsThePanesAgent()
    {
        Composer c(QStringLiteral("shell"));
        c.composer.setDraft(QStringLiteral("/c"));
        QVERIFY(!c.composer.paletteShown());
        QVERIFY(c.composer.slashCommandDraft());
        // The draft is still "/c"; changing the pane's agent alone is enough to bring up the
        // palette.
        c.target.selectPane(QStringLiteral("%2"), QStringLiteral("gemini"));
        QVERIFY(c.composer.paletteShown());
        c.composer.choosePaletteRow(1);
        QCOMPARE(c.composer.draft(), QStringLiteral("/compress "));
    }

    void arrowsReachThePaneOnlyWithAnEmptyDraft()
    {
        Composer c;
        for (const int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
            QVERIFY(c.key(key));
        QVERIFY(c.key(Qt::Key_Up, Qt::ControlModifier));
        // Control+Up arrives as a plain "Up", hence the fifth entry.
        QTRY_COMPARE(c.target.sentKeys(), (QStringList{"Left", "Right", "Up", "Down", "Up"}));
        c.composer.setDraft(QStringLiteral("x"));
        QVERIFY(!c.key(Qt::Key_Left));
        QVERIFY(!c.key(Qt::Key_Up));
        QVERIFY(!c.composer.handleKey(Qt::Key_Left, Qt::NoModifier, false));
    }

    void recallSentMessages()
    {
        Composer c;
        c.target.setHistory(QStringLiteral("%1"), {"first", "second", "third"});
        c.composer.setDraft(QStringLiteral("draft"));
        // Down outside recall is still taken, but has nothing newer to show and leaves the draft
        // alone.
        QVERIFY(c.key(Qt::Key_Down, commandModifiers));
        QCOMPARE(c.composer.draft(), QStringLiteral("draft"));
        QStringList shown;
        // Four Ups over three messages: the last one stays on "first". Three Downs then pass
        // "second" and "third" and end on the draft saved when recall began.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(c.key(Qt::Key_Up, commandModifiers));
            shown.append(c.composer.draft());
        }
        for (int i = 0; i < 3; ++i) {
            QVERIFY(c.key(Qt::Key_Down, commandModifiers));
            shown.append(c.composer.draft());
        }
        QCOMPARE(shown, (QStringList{"third", "second", "first", "first", "second", "third", "draft"}));
        QVERIFY(!c.composer.browsingHistory());

        // Editing a recalled message ends recall and becomes the saved draft.
        c.key(Qt::Key_Up, commandModifiers);
        c.key(Qt::Key_Up, commandModifiers);
        c.composer.setDraft(QStringLiteral("second!"));
        QVERIFY(!c.composer.browsingHistory());
        // Recall starts over from the newest message, not from where the edit happened.
        c.key(Qt::Key_Up, commandModifiers);
        QCOMPARE(c.composer.draft(), QStringLiteral("third"));
        c.key(Qt::Key_Down, commandModifiers);
        QCOMPARE(c.composer.draft(), QStringLiteral("second!"));

        // Another pane ends recall; a pane without history keeps the draft.
        c.key(Qt::Key_Up, commandModifiers);
        c.target.selectPane(QStringLiteral("%9"), QStringLiteral("claude"));
        QVERIFY(!c.composer.browsingHistory());
        c.key(Qt::Key_Up, commandModifiers);
        // The draft is the "third" recalled before the switch; ending recall this way does not
        // bring "second!" back.
        QCOMPARE(c.composer.draft(), QStringLiteral("third"));
    }

    void shellKeysAndPaste()
    {
        Composer c;
        c.composer.setDraft(QStringLiteral("one\nabcdef"));
        QSignalSpy carets(&c.composer, &TerminalComposer::caretRequested);
        // Caret 7 sits after "abc" on the second line, which starts at 4. Only the text between
        // line start and caret goes, and the new caret, 4, is both returned and signalled.
        QCOMPARE(c.composer.discardLine(7), 4);
        QCOMPARE(c.composer.draft(), QStringLiteral("one\ndef"));
        QCOMPARE(carets.last().first().toInt(), 4);
        c.composer.pasteText(QStringLiteral(" pasted"));
        QCOMPARE(c.composer.draft(), QStringLiteral("one\ndef pasted"));
        // A space is put between existing text and the path; on an empty draft, as below, none is
        // added.
        c.composer.appendAttachmentPath(QStringLiteral("'/tmp/a b.png'"));
        QCOMPARE(c.composer.draft(), QStringLiteral("one\ndef pasted '/tmp/a b.png'"));
        c.composer.clearDraft();
        c.composer.appendAttachmentPath(QStringLiteral("x"));
        QCOMPARE(c.composer.draft(), QStringLiteral("x"));
    }
};

VORLIX_TEST_MAIN_CORE(TerminalComposerTest)
#include "TerminalComposerTest.moc"
