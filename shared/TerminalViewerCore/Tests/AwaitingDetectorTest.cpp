// The awaiting-you markers: the detector's choice between markers, the options
// grammar, crew signals, and malformed markers that are skipped as a whole.

#include "support/TestMain.h"

#include <TerminalViewerCore/AwaitingDetector.h>
#include <TerminalViewerCore/MarkerOpeningScan.h>

#include <QRandomGenerator>

#include <QRegularExpression>
#include <QTest>

namespace {

// Standard alphabet with the "=" padding kept, which the detector insists on for awaiting markers.
QString b64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Question and options travel as base64, so blanks, quotes, line feeds or angle brackets in them
// cannot end a field or the marker early. The field order here is the one the detector accepts;
// the rows that break it build their text by hand.
QString awaiting(const QString &id, const QByteArray &question, const QByteArray &optionsJson,
                 const QString &style = QStringLiteral("numbered"))
{
    return QStringLiteral("<<<LANTERN-AWAITING id=%1 question_b64=%2 options_b64=%3 style=%4>>>")
        .arg(id, b64(question), b64(optionsJson), style);
}

QString resolved(const QString &id)
{
    return QStringLiteral("<<<LANTERN-RESOLVED id=%1>>>").arg(id);
}

// A crew signal has a kind and a reason but no options or style, so describe() shows it with an
// empty last field.
QString needsYou(const QString &kind, const QByteArray &reason, const QString &id)
{
    return QStringLiteral("<<<ZADI-RORIDE state=needs-you kind=%1 reason_b64=%2 id=%3>>>").arg(kind, b64(reason), id);
}

QString done(const QString &id)
{
    return QStringLiteral("<<<ZADI-RORIDE state=done id=%1>>>").arg(id);
}

// "id|question|style|kind|1=value:label;2=..." or "none".
QString describe(const std::optional<AwaitingPrompt> &prompt)
{
    if (!prompt)
        return QStringLiteral("none");
    // An empty list joins to nothing, so a prompt without options ends in a bare "|", which still
    // differs from "none".
    QStringList options;
    for (const ApprovalOption &o : prompt->options)
        options << QStringLiteral("%1=%2:%3").arg(o.index).arg(o.value, o.label);
    // The crew kind prints as "-" when it is absent, which tells an awaiting marker from a crew
    // signal.
    return QStringList{prompt->id, prompt->question, ApprovalSelectionStyles::rawValue(prompt->selectionStyle),
                       prompt->crewSignalKind.value_or(QStringLiteral("-")), options.join(QLatin1Char(';'))}
        .join(QLatin1Char('|'));
}

const QByteArray kTwoOptions = R"(["1: Yes","2: No"])";

} // namespace

// The helpers above build marker text, detect() runs it through the detector, and describe()
// flattens the answer to one string, so a row can check the id, question, style, crew kind and
// options in a single comparison.
class AwaitingDetectorTest : public QObject {
    Q_OBJECT

private slots:
    void detect_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString ask = awaiting("q1", "Proceed?", kTwoOptions);
        // This earlier, valid marker is the control in many rows: when the later one is skipped,
        // the answer must fall back to q0, not to nothing.
        const QString other = awaiting("q0", "Earlier?", R"(["a"])");
        QTest::newRow("no marker") << QStringLiteral("$ ls\nREADME.md\n") << "none";
        QTest::newRow("numbered, two options") << "output\n" + ask + "\n" << "q1|Proceed?|numbered|-|1=1:Yes;2=2:No";
        // Ids are compared without regard to case, so Q1 resolves q1.
        QTest::newRow("resolved later, other case") << ask + "\n" + resolved("Q1") << "none";
        // A resolution counts only for markers before it. That is what lets an id be asked again
        // after it was answered.
        QTest::newRow("resolved before: id reused") << resolved("q1") + "\n" + ask << "q1|Proceed?|numbered|-|1=1:Yes;2=2:No";
        QTest::newRow("later one resolved, earlier stands")
            << other + "\n" + ask + "\n" + resolved("q1") << "q0|Earlier?|numbered|-|1=a:a";
        // Style names must match in exact case, unlike ids. A bad style drops the whole marker
        // rather than falling back to a default style.
        QTest::newRow("later style in other case is skipped")
            << other + "\n" + awaiting("q1", "x", kTwoOptions, "Numbered") << "q0|Earlier?|numbered|-|1=a:a";
        QTest::newRow("later unknown style is skipped")
            << other + "\n" + awaiting("q1", "x", kTwoOptions, "radio") << "q0|Earlier?|numbered|-|1=a:a";
        // An empty array is valid and gives a prompt without options, whereas an array of numbers
        // makes the marker invalid.
        QTest::newRow("empty options array") << awaiting("q1", "Say", "[]", "free-text-prompt") << "q1|Say|free-text-prompt|-|";
        QTest::newRow("options of numbers") << other + awaiting("q1", "x", "[1,2]") << "q0|Earlier?|numbered|-|1=a:a";
        QTest::newRow("options object") << awaiting("q1", "x", R"({"a":"b"})") << "none";
        QTest::newRow("options not JSON") << awaiting("q1", "x", "yes, no") << "none";
        // Bytes that do not decode as UTF-8 drop the marker; they are not shown with replacement
        // characters.
        QTest::newRow("question not UTF-8") << other + awaiting("q1", "\xff\xfe", kTwoOptions) << "q0|Earlier?|numbered|-|1=a:a";
        // Three base64 characters without padding are not a multiple of four, so the marker is
        // refused although a lenient decoder would take them.
        QTest::newRow("question base64 unpadded")
            << other + QStringLiteral("<<<LANTERN-AWAITING id=q1 question_b64=SGk options_b64=%1 style=numbered>>>").arg(b64("[]"))
            << "q0|Earlier?|numbered|-|1=a:a";
        // The length is a multiple of four here, but "=" may stand only at the end.
        QTest::newRow("padding inside base64")
            << QStringLiteral("<<<LANTERN-AWAITING id=q1 question_b64=SG==aQ== options_b64=%1 style=numbered>>>").arg(b64("[]"))
            << "none";
        QTest::newRow("upper-case id reported lower") << awaiting("ASK-7_x", "Go?", "[]", "yes-no") << "ask-7_x|Go?|yes-no|-|";
        // The line break replaces the blank between two fields, so a marker wrapped over two lines
        // is not recognised.
        QTest::newRow("marker broken by a line break")
            << awaiting("q1", "x", kTwoOptions).replace(QStringLiteral(" options_b64"), QStringLiteral("\noptions_b64"))
            << "none";
        QTest::newRow("fields out of order")
            << QStringLiteral("<<<LANTERN-AWAITING question_b64=%1 id=q1 options_b64=%2 style=numbered>>>").arg(b64("x"), b64("[]"))
            << "none";
        QTest::newRow("lower-case marker word") << awaiting("q1", "x", "[]").replace("LANTERN", "lantern") << "none";
        // An unknown kind does not drop the signal: "deploy" is reported as "question". The id is
        // lowered as it is for awaiting markers.
        QTest::newRow("crew: unknown kind reads question")
            << needsYou("deploy", "Check the build", "C1") << "c1|Check the build|zadi-roride|question|";
        QTest::newRow("crew: empty reason") << needsYou("review", "", "c2") << "c2||zadi-roride|review|";
        // An unreadable reason leaves the question empty and keeps the signal, where an awaiting
        // marker with a bad question is skipped altogether.
        QTest::newRow("crew: reason not base64")
            << QStringLiteral("<<<ZADI-RORIDE state=needs-you kind=approval reason_b64=abc id=c3>>>") << "c3||zadi-roride|approval|";
        // "done" clears earlier crew signals whatever its id: zz ends c1. Resolving an awaiting
        // marker needs the matching id.
        QTest::newRow("crew: done of any id after clears") << needsYou("approval", "r", "c1") + "\n" + done("zz") << "none";
        QTest::newRow("crew: done before does not") << done("c1") + "\n" + needsYou("go-ahead", "r", "c1") << "c1|r|zadi-roride|go-ahead|";
        // The two marker families do not clear each other, even when the ids are equal; this row
        // and the next check both directions.
        QTest::newRow("resolved does not clear a crew signal") << needsYou("review", "r", "c1") + resolved("c1") << "c1|r|zadi-roride|review|";
        QTest::newRow("done does not clear an awaiting marker") << ask + done("q1") << "q1|Proceed?|numbered|-|1=1:Yes;2=2:No";
        // Position does not decide between the families: a standing awaiting marker beats a crew
        // signal that comes after it.
        QTest::newRow("awaiting early wins over later crew signal")
            << ask + "\n" + needsYou("review", "r", "c1") << "q1|Proceed?|numbered|-|1=1:Yes;2=2:No";
        QTest::newRow("marker after extra angle brackets") << "<" + ask << "q1|Proceed?|numbered|-|1=1:Yes;2=2:No";
    }

    void detect()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(AwaitingDetector::detect(text)), expected);
    }

    void optionElements_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // With nothing after the colon, the text before it serves as both value and label.
        QTest::newRow("nothing after the colon") << QByteArray(R"(["go:"])") << "1=go:go";
        // With nothing before the colon, the value becomes the option's position, counted from 1,
        // so " : Later" in first place gets the value 1.
        QTest::newRow("nothing before the colon") << QByteArray(R"([" : Later","b: Now"])") << "1=1:Later;2=b:Now";
        // Trimming belongs to the split at a colon. Without one, the whole element is value and
        // label, with its blank and tab kept.
        QTest::newRow("no colon keeps its blanks") << QByteArray(R"([" spaced\t"])") << "1= spaced\t: spaced\t";
        QTest::newRow("two colons split at the first") << QByteArray(R"(["a: b: c"])") << "1=a:b: c";
        // An ideographic space before x and a no-break space after it are both trimmed, so blanks
        // are not just the ASCII ones. The doubled backslash leaves the tab as a JSON escape.
        QTest::newRow("unicode blanks trimmed") << QByteArray("[\"\xe3\x80\x80x\xc2\xa0:\\tY \"]") << "1=x:Y";
        // One element of the wrong type makes the whole list invalid; the good "a" is not kept.
        QTest::newRow("element not a string") << QByteArray(R"(["a", null])") << "invalid";
        QTest::newRow("top level not array") << QByteArray(R"("a")") << "invalid";
    }

    void optionElements()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const auto options = AwaitingDetector::parseOptions(QString::fromUtf8(json));
        QStringList out;
        // No value means the document was refused. It prints as "invalid" so that it cannot be
        // mistaken for an accepted but empty list.
        if (!options)
            out << QStringLiteral("invalid");
        else
            for (const ApprovalOption &o : *options)
                out << QStringLiteral("%1=%2:%3").arg(o.index).arg(o.value, o.label);
        QCOMPARE(out.join(QLatin1Char(';')), expected);
    }

    void regexMatchesReportOffsetsAndEmptyGroups()
    {
        const QRegularExpression pattern(QStringLiteral("a(x)?(b)"));
        // The first letter takes two bytes in UTF-8 but one QChar, so the match at 1 shows that
        // locations count QChars; a byte offset would be 2.
        const auto matches = AwaitingDetector::regexMatches(pattern, QStringLiteral("\u00e9ab axb"));
        QCOMPARE(matches.size(), 2);
        QCOMPARE(matches.at(0).location, qsizetype(1));
        // Group 0 is the whole match. The optional group that took no part stays in the list as an
        // empty string, so the groups after it keep their numbers.
        QCOMPARE(matches.at(0).groups, (QStringList{"ab", "", "b"}));
        QCOMPARE(matches.at(1).location, qsizetype(4));
        QCOMPARE(matches.at(1).groups, (QStringList{"axb", "x", "b"}));
    }

    // Wherever a marker starts, after single and double "<" or longer runs.
    void markersAtEveryOffset()
    {
        const QString ask = awaiting("q1", "Proceed?", kTwoOptions);
        for (int pad = 0; pad < 20; ++pad) {
            for (int extra = 0; extra < 3; ++extra) {
                // The prefix holds a single and a double "<" that must not be taken for an
                // opening. With extra at 2, the marker's own three follow directly and make a run
                // of five, of which the last three count.
                const QString text = QString(pad, QLatin1Char('a')) + QStringLiteral("<a<<b") + QString(extra, QLatin1Char('<'))
                                     + ask + QStringLiteral("<<");
                QVERIFY2(AwaitingDetector::detect(text).has_value(), qPrintable(QStringLiteral("%1/%2").arg(pad).arg(extra)));
                // Cutting three characters removes the trailing "<<" and one ">" of the closing.
                // Two are left, which do not close the marker.
                QCOMPARE(AwaitingDetector::detect(text.left(text.size() - 3)), std::nullopt);
            }
        }
    }

    // The vector forms of the "<<<" search agree with the plain loop at every
    // length and starting point, near runs of any length.
    void markerOpeningScanForms()
    {
        // A fixed seed gives the same texts on every run, so a failure can be repeated.
        QRandomGenerator random(99);
        // Four of the eight characters are "<", which makes runs of three and more common. The
        // accented letter and ">" are near misses.
        const QString alphabet = QStringLiteral("<<<<a \u00e9>");
        for (int round = 0; round < 3000; ++round) {
            QString text;
            // Lengths run from 0 to 69, so empty texts and odd remainders after full vector blocks
            // are covered.
            const int length = random.bounded(70);
            for (int i = 0; i < length; ++i)
                text += alphabet.at(random.bounded(int(alphabet.size())));
            // The start may equal the length, where nothing is left to search. All forms must
            // agree on that answer too.
            for (qsizetype from = 0; from <= text.size(); ++from) {
                const qsizetype expected = MarkerOpeningScan::scalar(text, from);
                // A vector form is called only when its check says it is available, as its
                // instructions would crash on a processor without them. The scalar form is the
                // reference.
                if (MarkerOpeningScan::hasSse2())
                    QCOMPARE(MarkerOpeningScan::sse2(text, from), expected);
                if (MarkerOpeningScan::hasAvx2())
                    QCOMPARE(MarkerOpeningScan::avx2(text, from), expected);
                QCOMPARE(MarkerOpeningScan::find(text, from), expected);
            }
        }
    }

    // A capture holding a megabyte-long base64 run (with and without a
    // closing) is scanned without recursion and the valid marker still wins.
    void longBase64RunsAreSafe()
    {
        // 1 << 20 is a multiple of four, so the run is well-formed base64 and is not refused for
        // its length alone.
        const QString run(1 << 20, QLatin1Char('A'));
        const QString unterminated = QStringLiteral("<<<LANTERN-AWAITING id=big question_b64=") + run;
        const QString huge = QStringLiteral("<<<LANTERN-AWAITING id=big question_b64=%1 options_b64=%1 style=numbered>>>").arg(run);
        const QString ask = awaiting("q1", "Proceed?", kTwoOptions);
        // The broken marker stands last, so the detector has to get past it before it can settle
        // on the earlier q1.
        QCOMPARE(describe(AwaitingDetector::detect(ask + "\n" + unterminated)), QStringLiteral("q1|Proceed?|numbered|-|1=1:Yes;2=2:No"));
        // The huge marker decodes to bytes that are not an options document: skipped.
        QCOMPARE(describe(AwaitingDetector::detect(ask + "\n" + huge)), QStringLiteral("q1|Proceed?|numbered|-|1=1:Yes;2=2:No"));
    }

    void stylesAndChoices()
    {
        const QList<std::pair<QString, bool>> styles{{"numbered", true},          {"yes-no", true},
                                                     {"menu-arrow", true},        {"free-text-prompt", false},
                                                     {"free-text-options", true}, {"zadi-roride", false},
                                                     {"attention", false}};
        // Each name must survive the trip to the enum and back. The styles marked false are those
        // that offer no choices to pick from.
        for (const auto &[raw, choices] : styles) {
            const auto style = ApprovalSelectionStyles::fromRaw(raw);
            QVERIFY2(style, qPrintable(raw));
            QCOMPARE(ApprovalSelectionStyles::rawValue(*style), raw);
            QCOMPARE(ApprovalSelectionStyles::hasChoices(*style), choices);
        }
        // Parsing is exact: another case or an empty name gives no style, which is why a marker
        // styled "Numbered" is skipped above.
        QVERIFY(!ApprovalSelectionStyles::fromRaw(u"Yes-No"));
        QVERIFY(!ApprovalSelectionStyles::fromRaw(u""));
    }
};

VORLIX_TEST_MAIN_CORE(AwaitingDetectorTest)
#include "AwaitingDetectorTest.moc"
