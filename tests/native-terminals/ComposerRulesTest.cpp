/*
 * Feeds tables of drafts, keys and caret positions to the composer's rule functions and compares
 * the exact results, with no window, pane or daemon involved. Most tests come in pairs: the slot
 * ending in _data fills the rows, and Qt Test runs the slot of the same name once for each row.
 * The rules depend on their arguments alone, except for message recall, where one object remembers
 * its place between calls, so the steps of that test only make sense in the order they are
 * written.
 */
#include <NativeTerminals/ComposerHistoryRecall.h>
#include <NativeTerminals/ComposerKeyRules.h>
#include <NativeTerminals/ComposerNavKey.h>
#include <NativeTerminals/SlashCommandCatalog.h>

#include "support/TestMain.h"

// The composer's pure rules: which slash commands a draft matches, how keys
// are taken before the field, line discard and message recall.
class ComposerRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A match needs the whole draft to be a slash and the beginning of a command name, starting
    // with an ASCII letter. Anything before the slash or after the word, even one blank or tab,
    // gives no matches. The list depends on the agent: "/c" finds cost for claude only, and some
    // kinds have no commands.
    void slashMatches_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("names");
        const QStringList none;
        QTest::newRow("claude /c") << "/c" << "claude" << QStringList{"clear", "compact", "cost"};
        QTest::newRow("codex /c") << "/c" << "codex" << QStringList{"clear", "compact"};
        QTest::newRow("cursor /c") << "/c" << "cursor" << QStringList{"clear", "compact"};
        QTest::newRow("gemini /c") << "/c" << "gemini" << QStringList{"clear", "compress"};
        // The query's case does not matter. The order is the catalogue's and not the alphabet's:
        // model stands before memory.
        QTest::newRow("upper case query") << "/M" << "gemini" << QStringList{"model", "memory"};
        QTest::newRow("exact name") << "/clear" << "claude" << QStringList{"clear"};
        QTest::newRow("trailing space") << "/clear " << "claude" << none;
        QTest::newRow("second word") << "/clear now" << "claude" << none;
        QTest::newRow("slash alone") << "/" << "claude" << none;
        QTest::newRow("slash digit") << "/1" << "claude" << none;
        QTest::newRow("slash non-ascii letter") << "/é" << "claude" << none;
        QTest::newRow("leading space") << " /c" << "claude" << none;
        QTest::newRow("multi-line") << "/c\nmore" << "claude" << none;
        QTest::newRow("shell") << "/c" << "shell" << none;
        QTest::newRow("opencode") << "/c" << "opencode" << none;
        QTest::newRow("codebuddy") << "/c" << "codebuddy" << none;
        QTest::newRow("agy") << "/c" << "agy" << none;
        QTest::newRow("unknown") << "/c" << "unknown" << none;
        QTest::newRow("tab after word") << "/c\t" << "claude" << none;
    }
    void slashMatches()
    {
        QFETCH(QString, draft);
        QFETCH(QString, kind);
        QFETCH(QStringList, names);
        QStringList got;
        for (const SlashCommand &command :
             SlashCommandCatalog::matches(draft, PaneAgentKinds::fromRaw(kind).value_or(PaneAgentKind::Unknown)))
            got.append(command.name);
        QCOMPARE(got, names);
    }

    // A looser question than the matching above: blanks around the draft are ignored and arguments
    // are allowed, so "  /clear now \n" counts although it matches nothing in the palette. A line
    // break inside the draft still rules it out.
    void slashDraftRule_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("slash");
        QTest::newRow("word") << "/clear" << true;
        QTest::newRow("surrounding blanks") << "  /clear now \n" << true;
        QTest::newRow("space then c") << "/ c" << false;
        QTest::newRow("two lines") << "/a\n/b" << false;
        QTest::newRow("plain text") << "hello" << false;
    }
    void slashDraftRule()
    {
        QFETCH(QString, draft);
        QFETCH(bool, slash);
        QCOMPARE(SlashCommandCatalog::isSlashCommandDraft(draft), slash);
    }

    // The names are those tmux uses for keys, in the order of the table.
    void navKeys()
    {
        QStringList sent;
        for (const auto &row : ComposerNavKeys::all())
            sent.append(QString::fromLatin1(row.keyName));
        QCOMPARE(sent, (QStringList{"Up", "Down", "Left", "Right", "Enter", "Escape", "Tab", "C-u"}));
        QCOMPARE(ComposerNavKeys::fromRaw(u"clearLine"), ComposerNavKey::ClearLine);
        // The lookup goes by the key's raw name, is case-sensitive, and does not accept the tmux
        // name in its place.
        QCOMPARE(ComposerNavKeys::fromRaw(u"ClearLine"), std::nullopt);
        QCOMPARE(ComposerNavKeys::fromRaw(u"C-u"), std::nullopt);
    }

    // An arrow goes to the pane only if the draft is empty, sending is possible and the palette is
    // closed; otherwise the field gets it. Each row changes one or two of these conditions.
    void keyDecision_data()
    {
        using A = ComposerKeyRules::Action;
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("palette");
        QTest::addColumn<bool>("draftEmpty");
        QTest::addColumn<bool>("canSend");
        QTest::addColumn<int>("action");
        const int none = Qt::NoModifier;
        // Ctrl+Shift together is the chord for recalling messages. The columns are plain int, so
        // flags and actions are converted on the way in and back in the test.
        const int command = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("left, empty") << int(Qt::Key_Left) << none << false << true << true << int(A::SendLeft);
        QTest::newRow("right, empty") << int(Qt::Key_Right) << none << false << true << true << int(A::SendRight);
        QTest::newRow("up, empty") << int(Qt::Key_Up) << none << false << true << true << int(A::SendUp);
        QTest::newRow("down, empty") << int(Qt::Key_Down) << none << false << true << true << int(A::SendDown);
        QTest::newRow("up with text") << int(Qt::Key_Up) << none << false << false << true << int(A::Pass);
        QTest::newRow("left, cannot send") << int(Qt::Key_Left) << none << false << true << false << int(A::Pass);
        // Ctrl alone makes no difference to an arrow, while Shift and Alt leave it to the field,
        // where they select and move.
        QTest::newRow("ctrl+up is a plain up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << false << true << true
                                               << int(A::SendUp);
        QTest::newRow("shift+up selects") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << false << true << true
                                          << int(A::Pass);
        QTest::newRow("alt+up moves") << int(Qt::Key_Up) << int(Qt::AltModifier) << false << true << true
                                      << int(A::Pass);
        // Recall only changes the draft, so it works with text in the field and while sending is
        // not possible.
        QTest::newRow("recall older") << int(Qt::Key_Up) << command << false << false << false << int(A::HistoryOlder);
        QTest::newRow("recall newer") << int(Qt::Key_Down) << command << false << false << true << int(A::HistoryNewer);
        QTest::newRow("recall with alt passes") << int(Qt::Key_Up) << int(command | Qt::AltModifier) << false << true
                                                << true << int(A::Pass);
        // Qt sets the keypad flag on arrow keys on macOS, so it must not count as a modifier the
        // user pressed.
        QTest::newRow("keypad flag ignored") << int(Qt::Key_Up) << int(Qt::KeypadModifier) << false << true << true
                                             << int(A::SendUp);
        QTest::newRow("palette return") << int(Qt::Key_Return) << none << true << false << true << int(A::PaletteChoose);
        QTest::newRow("palette ctrl+shift+return") << int(Qt::Key_Return) << command << true << false << true
                                                   << int(A::PaletteChoose);
        QTest::newRow("palette down") << int(Qt::Key_Down) << none << true << false << true << int(A::PaletteNext);
        QTest::newRow("palette up") << int(Qt::Key_Up) << none << true << false << true << int(A::PalettePrevious);
        QTest::newRow("palette escape") << int(Qt::Key_Escape) << none << true << false << true
                                        << int(A::PaletteDismiss);
        // Letters still reach the field while the palette is open, so typing on narrows the
        // matches.
        QTest::newRow("palette letter") << int(Qt::Key_A) << none << true << false << true << int(A::Pass);
        QTest::newRow("escape without palette") << int(Qt::Key_Escape) << none << false << true << true << int(A::Pass);
    }
    void keyDecision()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, palette);
        QFETCH(bool, draftEmpty);
        QFETCH(bool, canSend);
        QFETCH(int, action);
        ComposerKeyRules::Input input;
        input.key = key;
        input.modifiers = Qt::KeyboardModifiers(modifiers);
        input.fieldFocused = true;
        input.paneSelected = true;
        input.paletteShown = palette;
        input.draftEmpty = draftEmpty;
        input.canSend = canSend;
        QCOMPARE(int(ComposerKeyRules::decide(input)), action);
        // Nothing is taken unless the field has focus and a pane is selected.
        input.fieldFocused = false;
        QCOMPARE(ComposerKeyRules::decide(input), ComposerKeyRules::Action::Pass);
        // Focus is put back, so that the missing pane is the only reason left for Pass.
        input.fieldFocused = true;
        input.paneSelected = false;
        QCOMPARE(ComposerKeyRules::decide(input), ComposerKeyRules::Action::Pass);
    }

    // Removes the text between the start of the caret's line and the caret, keeps what follows,
    // and puts the caret at the line start. In "first\nabcdef" with the caret at 9, the line
    // starts at 6, so "abc" goes and "first\ndef" remains with the caret at 6.
    void lineDiscard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("newCaret");
        QTest::newRow("one line, caret at end") << "hello world" << 11 << "" << 0;
        QTest::newRow("second line, third char") << "first\nabcdef" << 9 << "first\ndef" << 6;
        // Nothing lies between line start and caret, so the text stays; the line break before it
        // is not eaten.
        QTest::newRow("caret at line start") << "first\nabc" << 6 << "first\nabc" << 6;
        QTest::newRow("selection start mid line") << "abcdef" << 2 << "cdef" << 0;
        // A caret outside the text is brought to the nearest end: 99 becomes 2 and clears both
        // letters, while -3 becomes 0 and removes nothing.
        QTest::newRow("caret beyond end") << "ab" << 99 << "" << 0;
        QTest::newRow("negative caret") << "ab" << -3 << "ab" << 0;
        // Positions count UTF-16 units. The emoji takes two, at 2 and 3, and z is at 4, so a caret
        // at 5 is the end of the text.
        QTest::newRow("surrogate pair") << QString::fromUtf8("x\n\xF0\x9F\x98\x80z") << 5 << "x\n" << 2;
    }
    void lineDiscard()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, result);
        QFETCH(int, newCaret);
        QCOMPARE(ComposerKeyRules::lineDiscardResult(text, caret), (ComposerKeyRules::LineDiscard{result, newCaret}));
    }

    // The history runs from oldest to newest. The third argument is the current draft; it is kept
    // when browsing starts and handed back at the end. No value means that the draft should stay
    // as it is.
    void historyRecall()
    {
        using D = ComposerHistoryRecall::Direction;
        const QStringList history{"first", "second", "third"};
        ComposerHistoryRecall recall;
        QCOMPARE(recall.step(D::Newer, history, "typing"), std::nullopt);
        // An empty history must not start browsing, or the next step would work from a place that
        // does not exist.
        QCOMPARE(recall.step(D::Older, {}, "typing"), std::nullopt);
        QVERIFY(!recall.isBrowsing());
        QCOMPARE(recall.step(D::Older, history, "typing"), QString("third"));
        QCOMPARE(recall.step(D::Older, history, "third"), QString("second"));
        QCOMPARE(recall.step(D::Older, history, "second"), QString("first"));
        // At the oldest message a further step gives nothing and the index stays at 0, so the next
        // Newer leads straight to "second".
        QCOMPARE(recall.step(D::Older, history, "first"), std::nullopt);
        QCOMPARE(recall.index(), qsizetype(0));
        QCOMPARE(recall.step(D::Newer, history, "first"), QString("second"));
        QCOMPARE(recall.step(D::Newer, history, "second"), QString("third"));
        // One step past the newest message returns the draft saved at the start and ends the
        // browsing.
        QCOMPARE(recall.step(D::Newer, history, "third"), QString("typing"));
        QVERIFY(!recall.isBrowsing());
    }
};

VORLIX_TEST_MAIN_CORE(ComposerRulesTest)
#include "ComposerRulesTest.moc"
