/*
 * Checks the app's string tables and the source code that uses them: complete keys and matching
 * placeholders in five languages, a text for each literal lookup, no unlisted text in views, and
 * rules on wording. Some tests read the tables built into the app; the others walk the source tree
 * named by VORLIX_SOURCE_DIR and skip when it is not set. The scanning tests collect their
 * findings and fail once at the end with the full list. Several also require a minimum number of
 * files, keys or matches, so that a wrong path or a broken pattern cannot pass as "nothing found".
 */
#include "support/TestMain.h"

#include <Foundation/PlaceholderFormatter.h>
#include <Foundation/StringTables.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// These are also the table file names without ".json". English has to stay first, because the
// translation test skips it by position.
const QStringList kLanguages{"en", "de", "ja", "ko", "zh-Hans"};

// The placeholders of a text as a comparable signature: position and kind,
// in position order (translations may reorder them).
QString signature(const QString &text, bool *malformed)
{
    // The formatter reports a stray "%" through malformed; the signature itself does not show it.
    QList<PlaceholderFormatter::Placeholder> found = PlaceholderFormatter::placeholders(text, malformed);
    // Sorting by position lets a translation use "%2$d" before "%1$d" and still give the same
    // signature as the English text. The kind decides between two uses of one position.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.position != b.position ? a.position < b.position : int(a.kind) < int(b.kind);
    });
    QStringList parts;
    for (const auto &placeholder : found)
        parts << QStringLiteral("%1:%2").arg(placeholder.position).arg(int(placeholder.kind));
    return parts.join(QLatin1Char(','));
}

// Every key in all languages, no empty text, the same placeholders everywhere.
void checkTables(const QHash<QString, QHash<QString, QString>> &tables, const QString &where)
{
    // Together with the contains check below, equal sizes mean exactly these five tables and no
    // others. A failure here returns from this helper only, and the calling test goes on.
    QCOMPARE(tables.size(), kLanguages.size());
    const QHash<QString, QString> &english = tables.value(QStringLiteral("en"));
    for (const QString &language : kLanguages) {
        QVERIFY2(tables.contains(language), qPrintable(where + ": no table for " + language));
        const QHash<QString, QString> &table = tables.value(language);
        // This direction finds keys that English lacks; the loop over the English keys afterwards
        // finds those a translation lacks.
        for (auto it = table.constBegin(); it != table.constEnd(); ++it)
            QVERIFY2(english.contains(it.key()), qPrintable(where + ": " + it.key() + " only in " + language));
    }
    for (auto it = english.constBegin(); it != english.constEnd(); ++it) {
        bool malformed = false;
        // The English text is the reference, so it is checked for a stray "%" before anything is
        // compared with it.
        const QString expected = signature(it.value(), &malformed);
        QVERIFY2(!malformed, qPrintable(where + ": stray % in en " + it.key()));
        for (const QString &language : kLanguages) {
            // A missing key also yields an empty string, so the next check catches both an absent
            // and an empty text.
            const QString text = tables.value(language).value(it.key());
            QVERIFY2(!text.isEmpty(), qPrintable(where + ": " + it.key() + " has no " + language + " text"));
            // The comparison stands first because its call to signature sets malformed, which the
            // second half reads.
            QVERIFY2(signature(text, &malformed) == expected && !malformed,
                     qPrintable(where + ": placeholders of " + it.key() + " differ in " + language));
        }
    }
}

} // namespace

class LocalizedCopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copyHasEveryKeyInEveryLanguage();
    void keysFollowTheNamingRules();
    void answersSetupStateInEveryLanguage();
    void shippedStringTablesAreComplete();
    void everyLookedUpKeyHasItsText();
    void viewsShowNoTextOutsideTheTables();
    void textsCallThisComputerAComputer();
    void textsNameThisSystemsFacilities();
    void filesNamedInTextsAreInTheRepository();
    void theEmptyLiveTerminalNamesTheTerminalSource();
    void textsAreTranslated_data();
    void textsAreTranslated();
};

// The tables built into the app under the foundation, by language.
QHash<QString, QHash<QString, QString>> shippedTables()
{
    // Built from the languages listed above, so a table that cannot be loaded still appears here,
    // as an empty one.
    QHash<QString, QHash<QString, QString>> tables;
    for (const QString &language : kLanguages) {
        // The result is null when loading fails. The empty table inserted in that case fails the
        // size check of the caller.
        const auto table = StringTables::load(StringTables::shippedFolder() + QLatin1Char('/') + language
                                              + QStringLiteral(".json"));
        tables.insert(language, table ? *table : QHash<QString, QString>());
    }
    return tables;
}

void LocalizedCopyTest::copyHasEveryKeyInEveryLanguage()
{
    const auto copy = shippedTables();
    // Without this floor, five empty tables would agree with one another and pass the comparison.
    for (const QString &language : kLanguages)
        QVERIFY(copy.value(language).size() >= 300);
    checkTables(copy, QStringLiteral("copy"));
    // Read once: the same table on every load.
    const QString english = StringTables::shippedFolder() + QStringLiteral("/en.json");
    QCOMPARE(StringTables::load(english).get(), StringTables::load(english).get());
}

void LocalizedCopyTest::keysFollowTheNamingRules()
{
    // A segment has lower-case letters, digits and underscores; "tmuxSource" is the one exception.
    // "macos.setup.ready_of_total" splits into three valid segments.
    const QRegularExpression segment(QStringLiteral("^(?:[a-z0-9_]+|tmuxSource)$"));
    int camelCase = 0;
    for (const QString &key : shippedTables().value(QStringLiteral("en")).keys()) {
        const QStringList segments = key.split(QLatin1Char('.'));
        // A key needs an area and a name at least, so a bare word fails even if its letters are
        // allowed.
        QVERIFY2(segments.size() >= 2, qPrintable(key));
        for (const QString &part : segments)
            QVERIFY2(segment.match(part).hasMatch(), qPrintable(key));
        if (segments.first() == QLatin1String("tmuxSource"))
            ++camelCase;
    }
    // An exact count, so the exception cannot spread unnoticed: adding or removing a key that
    // starts with "tmuxSource" means changing this number.
    QCOMPARE(camelCase, 3);
}

void LocalizedCopyTest::answersSetupStateInEveryLanguage()
{
    const auto copy = shippedTables();
    const QString key = QStringLiteral("setup.state.complete");
    QCOMPARE(copy.value("en").value(key), QStringLiteral("Complete"));
    QCOMPARE(copy.value("de").value(key), QStringLiteral("Abgeschlossen"));
    QCOMPARE(copy.value("ja").value(key), QStringLiteral("完了"));
    QCOMPARE(copy.value("ko").value(key), QStringLiteral("완료"));
    QCOMPARE(copy.value("zh-Hans").value(key), QStringLiteral("已完成"));
    // The tables hold the raw template, with placeholders still unfilled.
    QCOMPARE(copy.value("en").value("macos.setup.ready_of_total"), QStringLiteral("%1$d of %2$d ready"));
    QCOMPARE(copy.value("en").value("crew.agent_count_format"), QStringLiteral("%d agents"));
}

// Every area's "strings/<code>.json" in the source tree: one flat object per
// language, all five present, each key in all five with matching placeholders.
void LocalizedCopyTest::shippedStringTablesAreComplete()
{
    const QString source = qEnvironmentVariable("VORLIX_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("VORLIX_SOURCE_DIR is not set");
    const QDir app(source + QStringLiteral("/VorlixDesktop"));
    int folders = 0;
    // Looks at the direct subfolders only; an area without a "strings" folder is passed over.
    for (const QString &area : app.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir strings(app.filePath(area + QStringLiteral("/strings")));
        if (!strings.exists())
            continue;
        ++folders;
        QHash<QString, QHash<QString, QString>> tables;
        for (const QString &language : kLanguages) {
            QFile file(strings.filePath(language + QStringLiteral(".json")));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
            // A top-level array or a syntax error stops the test here, with the parser's message
            // and the file's name.
            QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(),
                     qPrintable(file.fileName() + ": " + error.errorString()));
            QHash<QString, QString> table;
            const QJsonObject object = document.object();
            for (auto it = object.begin(); it != object.end(); ++it) {
                // Requiring strings keeps the tables flat: a nested object or a number fails.
                QVERIFY2(it.value().isString(), qPrintable(file.fileName() + ": " + it.key()));
                table.insert(it.key(), it.value().toString());
            }
            tables.insert(language, table);
        }
        checkTables(tables, strings.path());
        // Looks for files beyond the five. chopped(5) takes off ".json", so "fr.json" gives "fr",
        // which is not in the list.
        for (const QString &name : strings.entryList({QStringLiteral("*.json")}, QDir::Files))
            QVERIFY2(kLanguages.contains(name.chopped(5)), qPrintable(strings.filePath(name)));
    }
    // Guards against a run that found no area at all and therefore compared nothing.
    QVERIFY(folders >= 1);
}

// Every key the app's views and stores look up by a literal (QML's
// L/t/tr/tf/format, C++'s LanguageManager::text/L/format) is in the English
// tables, so a label never shows its key; the tables hold it in every language.
void LocalizedCopyTest::everyLookedUpKeyHasItsText()
{
    const QString source = qEnvironmentVariable("VORLIX_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("VORLIX_SOURCE_DIR is not set");
    // Keys of all areas go into one set, so a lookup passes if any area has the key, not
    // necessarily the one the code belongs to.
    QSet<QString> english;
    QDirIterator tables(source + QStringLiteral("/VorlixDesktop"), {QStringLiteral("en.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
    while (tables.hasNext()) {
        QFile file(tables.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QString &key : QJsonDocument::fromJson(file.readAll()).object().keys())
            english.insert(key);
    }
    QVERIFY(english.size() > 300);

    // Takes one literal, or both branches of a conditional: L(open ? "a.b" : "c.d") captures a.b
    // and c.d. The lookbehind rejects longer names that merely end in one of these, while a call
    // after a dot still matches. Keys put together at run time are not seen.
    const QRegularExpression qmlLookup(
        QStringLiteral(R"re((?<![\w])(?:L|t|tr|tf|format)\(\s*(?:[^()"]*\?\s*)?"((?:[^"\\]|\\.)+)"(?:\s*:\s*"((?:[^"\\]|\\.)+)")?)re"));
    // In C++ the key has to be a QStringLiteral written directly as the first argument.
    const QRegularExpression cppLookup(
        QStringLiteral(R"re((?:LanguageManager::text|\bL|\bformat)\(\s*QStringLiteral\("((?:[^"\\]|\\.)+)"\))re"));
    int lookups = 0;
    QStringList missing;
    QDirIterator files(source + QStringLiteral("/VorlixDesktop"),
                       {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const bool qml = path.endsWith(QLatin1String(".qml"));
        auto matches = (qml ? qmlLookup : cppLookup).globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // One group for a plain lookup, two when the conditional's second branch matched.
            for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
                QString key = match.captured(group);
                if (key.isEmpty())
                    continue;
                // The source spells the ellipsis as an escape of six characters, while the parsed
                // JSON holds the character itself; without this the two would never be equal.
                key.replace(QStringLiteral("\\u2026"), QStringLiteral("\u2026"));
                ++lookups;
                if (!english.contains(key))
                    missing << QDir(source).relativeFilePath(path) + QStringLiteral(": ") + key;
            }
        }
    }
    // Shows that the patterns still match real code; with no matches the list of missing keys
    // would be empty too.
    QVERIFY(lookups > 100);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

// A view shows no text of its own: every title, label or message it writes
// out, and every sentence anywhere, is looked up, so it follows the
// language. Names of the product, commands, symbol and object names are no
// texts.
void LocalizedCopyTest::viewsShowNoTextOutsideTheTables()
{
    const QString source = qEnvironmentVariable("VORLIX_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("VORLIX_SOURCE_DIR is not set");
    // A non-empty literal in double or single quotes that ends on its own line. It is inserted at
    // both %1 places of the lookup pattern, for the two branches of a conditional.
    const QString quoted = QString::fromUtf8(R"re((?:"(?:[^"\\\n]|\\.)+"|'(?:[^'\\\n]|\\.)+'))re");
    const QRegularExpression lookup(QString::fromUtf8(R"re((?<![\w])(?:L|t|tr|tf|format|qsTr)\(\s*(?:[^()"']*\?\s*)?%1(?:\s*:\s*%1)?)re")
                                        .arg(quoted));
    // A "//" straight after a colon or a quote is kept, since it belongs to an address or a string
    // and not to a comment.
    const QRegularExpression comment(QString::fromUtf8(R"re((?<![:"'])//[^\n]*)re"));
    // A property that shows text, at the start of the line or after ";" or "{". The pattern is
    // split over two adjacent literals and reads as one list of names.
    const QRegularExpression shownProperty(
        QString::fromUtf8(R"re((?:^\s*|[;{]\s*)(?:Accessible\.|ToolTip\.)?(?:title|text|subtitle|label|placeholderText|)re"
                       R"re(message|actionTitle|secondaryTitle|description|name|detail)\s*:)re"));
    const QRegularExpression literal(QString::fromUtf8(R"re("((?:[^"\\\n]|\\.)*)"|'((?:[^'\\\n]|\\.)*)')re"));
    // Used on shown properties: at least two letters in a row, and either a space or ellipsis
    // somewhere or a capitalised start. "Close" matches; "folder.open" and "OK" do not.
    const QRegularExpression word(QString::fromUtf8(R"re(^(?=.*[A-Za-z]{2})(?:.*[ \x{2026}]|[A-Z][a-z]))re"));
    // Used on any line, so it is stricter: a capitalised word followed by at least one more. "Not
    // connected" matches, "Close" alone does not.
    const QRegularExpression sentence(QString::fromUtf8(R"re(^[A-Z][a-z]+(?:[ ,][^ ]+)+$)re"));
    // Compared with the whole literal, so the trailing spaces of the last two entries are part of
    // the match.
    const QSet<QString> names{QStringLiteral("Vorlix"), QStringLiteral("Vorlix Desktop"), QStringLiteral("PID "),
                              QStringLiteral("sudo chown -R $USER ")};
    QStringList found;
    int views = 0;
    QDirIterator files(source + QStringLiteral("/VorlixDesktop"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        ++views;
        QString text = QString::fromUtf8(file.readAll());
        // Comments go first, so that quotes inside them cannot be taken for literals. Each lookup
        // then becomes a bare "_", which leaves only the literals that are not looked up.
        text.replace(comment, QString());
        text.replace(lookup, QStringLiteral("_"));
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            // Log output and object names are not shown to the user, so the whole line is left
            // out.
            if (line.contains(QLatin1String("console.")) || line.contains(QLatin1String("objectName")))
                continue;
            // Decided for the line as a whole: a literal on a continuation line below its property
            // is tested only as a sentence.
            const bool shown = shownProperty.match(line).hasMatch();
            for (auto strings = literal.globalMatch(line); strings.hasNext();) {
                const QRegularExpressionMatch string = strings.next();
                // Only one of the two groups takes part in a match, depending on the kind of
                // quote.
                const QString value = string.captured(1).isEmpty() ? string.captured(2) : string.captured(1);
                if (names.contains(value))
                    continue;
                if ((shown && word.match(value).hasMatch()) || sentence.match(value).hasMatch())
                    found << QStringLiteral("%1:%2: %3").arg(QDir(source).relativeFilePath(path)).arg(i + 1).arg(value);
            }
        }
    }
    QVERIFY(views > 100);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

namespace {

// Every text of every area's tables: "<area>/<language> <key>" to the text.
QHash<QString, QString> everyText(const QString &source)
{
    // Shared by the wording tests below. Files that cannot be opened are skipped, because QVERIFY
    // cannot be used in a function that returns a value.
    QHash<QString, QString> texts;
    QDirIterator tables(source + QStringLiteral("/VorlixDesktop"), {QStringLiteral("*.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
    while (tables.hasNext()) {
        const QString path = tables.next();
        // Other JSON files in the tree are not string tables.
        if (!path.contains(QLatin1String("/strings/")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        // The path relative to the source folder makes up the first half of the key, for example
        // "VorlixDesktop/Settings/strings/de.json macos.settings.tab.advanced". The Live Terminal
        // test below builds keys of this same form.
        const QString where = QDir(source).relativeFilePath(path);
        for (auto it = object.begin(); it != object.end(); ++it)
            texts.insert(where + QLatin1Char(' ') + it.key(), it.value().toString());
    }
    return texts;
}

} // namespace

// This is a Linux app: a text that means this computer or the user's
// computers says computer, in every language (keys and wire names may keep
// "mac"); so do the texts the views write out themselves.
void LocalizedCopyTest::textsCallThisComputerAComputer()
{
    const QString source = qEnvironmentVariable("VORLIX_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("VORLIX_SOURCE_DIR is not set");
    // Matches "Mac" and "Macs" with no letter on either side, so "MacBook" does not count. Case
    // matters, so "mac" passes.
    const QRegularExpression mac(QStringLiteral("(?<![A-Za-z])Macs?(?![A-Za-z])"));
    QStringList found;
    const QHash<QString, QString> texts = everyText(source);
    QVERIFY(texts.size() > 1500);
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        // Only the text is tested; the key is used just to report where it is.
        if (mac.match(it.value()).hasMatch())
            found << it.key() + QStringLiteral(": ") + it.value();
    }
    // Quoted texts of the views.
    const QRegularExpression quoted(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    QDirIterator views(source + QStringLiteral("/VorlixDesktop"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (views.hasNext()) {
        const QString path = views.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The files are searched as they are, comments included, so a quoted "Mac" in a comment is
        // reported as well.
        for (auto matches = quoted.globalMatch(text); matches.hasNext();) {
            const QString literal = matches.next().captured(1);
            if (mac.match(literal).hasMatch())
                found << QDir(source).relativeFilePath(path) + QStringLiteral(": ") + literal;
        }
    }
    // A QHash has no fixed order, so sorting keeps the failure message the same from run to run.
    found.sort();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// Nor do texts, in any language, send the user to the other system's
// facilities (its privacy grants) or keys (its command key); the copy key
// here is Ctrl+Shift+C.
void LocalizedCopyTest::textsNameThisSystemsFacilities()
{
    const QString source = qEnvironmentVariable("VORLIX_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("VORLIX_SOURCE_DIR is not set");
    // Case-sensitive, which matters because keys are tested too: the many that begin with "macos."
    // do not match "macOS".
    const QRegularExpression other(QStringLiteral("macOS|\u2318|(?<![A-Za-z])Zav-"));
    QStringList found;
    const QHash<QString, QString> texts = everyText(source);
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        if (other.match(it.key()).hasMatch() || other.match(it.value()).hasMatch())
            found << it.key() + QStringLiteral(": ") + it.value();
    }
    found.sort();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// A text that sends the user to a file of this repository ("see X.md") names
// one the repository has.
void LocalizedCopyTest::filesNamedInTextsAreInTheRepository()
{
    const QString source = qEnvironmentVariable("VORLIX_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("VORLIX_SOURCE_DIR is not set");
    // The lookbehind leaves out names that follow a slash, dot or hyphen, so "docs/style.md" is
    // not taken for "style.md".
    const QRegularExpression fileName(QStringLiteral("(?<![\\w./-])([A-Za-z0-9_-]+\\.md)\\b"));
    // The pattern finds such a name (today no text names one).
    QCOMPARE(fileName.match(QStringLiteral("Set it up (see SIGN_IN_SETUP.md).")).captured(1), QStringLiteral("SIGN_IN_SETUP.md"));
    QStringList missing;
    const QHash<QString, QString> texts = everyText(source);
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        for (auto matches = fileName.globalMatch(it.value()); matches.hasNext();) {
            const QString name = matches.next().captured(1);
            // Names carry no folder, so the file has to lie directly in the root of the source
            // tree.
            if (!QFileInfo::exists(source + QLatin1Char('/') + name))
                missing << it.key() + QStringLiteral(": ") + name;
        }
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

// With no panes, the Live Terminal sends the user whose agents run in their
// own tmux to the setting that shows them, by the names the app shows on the
// way there in the same language, and to nothing that does not exist.
void LocalizedCopyTest::theEmptyLiveTerminalNamesTheTerminalSource()
{
    const QString source = qEnvironmentVariable("VORLIX_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("VORLIX_SOURCE_DIR is not set");
    const QHash<QString, QString> texts = everyText(source);
    for (const QString &language : kLanguages) {
        // Fetches one text of the current language, using the key form of everyText. An unknown
        // key gives an empty string.
        const auto text = [&](const QString &area, const QString &key) {
            return texts.value(QStringLiteral("VorlixDesktop/%1/strings/%2.json %3").arg(area, language, key));
        };
        // The three labels come from the tables of three areas and are joined in the order in
        // which the user meets them, with an arrow between each.
        const QString path = QStringList{text(QStringLiteral("Shell"), QStringLiteral("Settings")),
                                         text(QStringLiteral("Settings"), QStringLiteral("macos.settings.tab.advanced")),
                                         text(QStringLiteral("Foundation"),
                                              QStringLiteral("macos.tmux_source_header_control.terminal_source"))}
                                 .join(QStringLiteral(" \u2192 "));
        const QString message = text(QStringLiteral("TerminalViewer"), QStringLiteral("terminal_column.no_panes.message"));
        // The message must contain the path word for word. Renaming one of the three labels in a
        // language therefore means changing this message in the same language.
        QVERIFY2(message.contains(path), qPrintable(language + QStringLiteral(": ") + message + QStringLiteral(" (") + path + u')'));
        QVERIFY2(!message.contains(QStringLiteral("CLI")), qPrintable(language + QStringLiteral(": ") + message));
    }
}

// An area's texts read in every language: a text that is the same as the
// English one is a name, a format or a word the language shares, named here
// (a text of placeholders and signs alone needs no name).
void LocalizedCopyTest::textsAreTranslated_data()
{
    QTest::addColumn<QString>("area");
    // Holds keys, not texts, though some keys are plain words such as "Board". An entry applies to
    // all languages: one added for German also lets the Japanese text stay English.
    QTest::addColumn<QStringList>("kept");
    // German shares many words of the trade; names of products, agents,
    // platforms and units stay everywhere.
    QTest::newRow("Account") << "Account" << QStringList{"Board", "Offline", "Online"};
    QTest::newRow("Devices") << "Devices"
                             << QStringList{"macos.device_platform.ios", "macos.device_platform.android",
                                            "macos.device_platform.macos", "macos.device_platform.windows"};
    QTest::newRow("Foundation") << "Foundation"
                                << QStringList{"crew.agent_kind", "crew.name_optional", "macos.appearance.points",
                                               "macos.device_approval_view.code", "macos.device_approval_view.global",
                                               "macos.mac_board_view.board", "macos.mac_real_terminal_surface.live",
                                               "macos.routing_settings_view.routing", "macos.settings_view.version",
                                               "macos.sidebar_identity_header.remote"};
    QTest::newRow("Inbox") << "Inbox"
                           << QStringList{"inbox.size.bytes", "inbox.size.kilobytes", "inbox.size.megabytes",
                                          "macos.inbox_view.card_kind_release_other"};
    QTest::newRow("LiveTerminal") << "LiveTerminal" << QStringList{"macos.mac_real_terminal_surface.live"};
    QTest::newRow("LocalServers") << "LocalServers"
                                  << QStringList{"macos.local_servers.port_placeholder", "macos.local_servers.port_only"};
    QTest::newRow("Maintenance") << "Maintenance"
                                 << QStringList{"storage.category.worktrees", "storage.category.builds",
                                                "storage.category.backups", "storage.card_title"};
    QTest::newRow("NativeTerminals") << "NativeTerminals" << QStringList{"native_terminals.panel.title"};
    // With an empty list, each text of the area that has letters outside its placeholders must
    // differ from the English one.
    QTest::newRow("Panes") << "Panes" << QStringList{};
    QTest::newRow("Routing") << "Routing" << QStringList{};
    QTest::newRow("Settings") << "Settings"
                              << QStringList{"System", "Indigo", "settings.version.build", "settings.version.relay"};
    QTest::newRow("Setup") << "Setup"
                           << QStringList{"checklist.badge.optional", "setup.kestrine.component.fish",
                                          "setup.kestrine.row.details", "setup.kestrine.row.installed",
                                          "setup.qr.readiness.tmux", "setup.tmux_source.vorlix"};
    QTest::newRow("Shell") << "Shell" << QStringList{"relay.latency", "Skills", "OK", "Vorlix"};
    QTest::newRow("Supervision") << "Supervision" << QStringList{};
    QTest::newRow("TaskBoard") << "TaskBoard"
                               << QStringList{"taskboard.agent.claude", "taskboard.agent.cursor", "taskboard.agent.codex",
                                              "taskboard.agent.gemini", "taskboard.timeline.status"};
    QTest::newRow("Teams") << "Teams" << QStringList{"crew.form.agent", "Team", "Manager", "Shell"};
    QTest::newRow("TerminalViewer") << "TerminalViewer" << QStringList{};
    // The areas are listed by hand and not read from the tree, so a new area is checked for
    // translation only once it has a row here.
    QTest::newRow("UiKit") << "UiKit" << QStringList{};
}

void LocalizedCopyTest::textsAreTranslated()
{
    const QString source = qEnvironmentVariable("VORLIX_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("VORLIX_SOURCE_DIR is not set");
    QFETCH(QString, area);
    QFETCH(QStringList, kept);
    // A file that cannot be opened gives an empty object. For English the check below turns that
    // into a failure, which also catches a misspelled area name.
    const auto table = [&](const QString &language) {
        QFile file(source + QStringLiteral("/VorlixDesktop/%1/strings/%2.json").arg(area, language));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    };
    const QJsonObject english = table(QStringLiteral("en"));
    QVERIFY(!english.isEmpty());
    // Covers forms such as "%d", "%1$d", "%@", "%.1f" and "%%".
    const QRegularExpression placeholder(QStringLiteral(R"(%(?:\d+\$)?(?:@|d|\.?\d*f|%))"));
    QStringList found;
    // Starts after English, which would equal itself throughout.
    for (const QString &language : kLanguages.mid(1)) {
        const QJsonObject translated = table(language);
        for (auto it = english.begin(); it != english.end(); ++it) {
            const QString text = it.value().toString();
            // A missing translation reads as an empty string, differs from the English text and is
            // passed over here; the completeness test above deals with missing keys.
            if (translated.value(it.key()).toString() != text || kept.contains(it.key()))
                continue;
            QString words = text;
            // Placeholder letters must not count as words: "%1$d / %2$d" leaves only " / " and
            // passes, while "%d ms" leaves letters and has to be translated or listed.
            words.remove(placeholder);
            if (std::any_of(words.cbegin(), words.cend(), [](QChar c) { return c.isLetter(); }))
                found << QStringLiteral("%1 %2: %3").arg(language, it.key(), text);
        }
    }
    found.sort();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

VORLIX_TEST_MAIN_CORE(LocalizedCopyTest)
#include "LocalizedCopyTest.moc"
