/*
 * Checks how the app's language is chosen, stored and used to look up texts, from C++ and from
 * QML. Most tests build a Fixture, which gives them a manager over a temporary preferences file, a
 * replaceable list of preferred languages and, where wanted, string-table folders of their own.
 * The two QML tests work on the shared instance instead, so each first sets English as a known
 * starting point. Lookups follow the choice in force at the moment of the call, which is why the
 * tests switch language and then read texts straight away.
 */
#include "support/TestMain.h"

#include <Foundation/LanguageChoiceModel.h>
#include <Foundation/LanguageManager.h>

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// A statically linked QML plugin has to be imported explicitly, or "import Vorlix.Foundation" in
// the QML tests would not find the module.
Q_IMPORT_QML_PLUGIN(VorlixFoundationPlugin)

namespace {

// Its text is different in each of the five languages, so one lookup tells which language
// answered.
const QString kComplete = QStringLiteral("setup.state.complete");

// A manager over its own store and string-table folders, with a preferred
// language list the test controls.
struct Fixture {
    // Declaration order matters: the folder is made before the store that lives in it and is
    // removed last, and the manager, declared at the end, is destroyed before the store it points
    // to.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> store;
    QStringList preferred{QStringLiteral("en-US")};
    std::unique_ptr<LanguageManager> manager;

    Fixture()
        : store(std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("preferences.ini"))))
    {
    }
    // Call this after preparing the store and the table files. A second call replaces the manager,
    // and references returned earlier are then dangling.
    LanguageManager &make(const QStringList &tableFolders = {})
    {
        // The lambda captures the fixture and not a copy of the list, so a test can assign a new
        // list without building a new manager. The fixture must stay in place as long as the
        // manager lives.
        manager = std::make_unique<LanguageManager>(
            LanguageManager::Dependencies{store.get(), [this] { return preferred; }, tableFolders});
        return *manager;
    }
    QString folder(const QString &name)
    {
        QDir(dir.path()).mkpath(name);
        return dir.filePath(name);
    }
};

// The file is closed on return, so its content is on disk before a manager reads it. A failing
// QVERIFY marks the test as failed but returns from this helper only.
void writeTableFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class LanguageManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsFromTheStoredChoice_data();
    void startsFromTheStoredChoice();
    void savesEveryChoice();
    void answersInEveryLanguage_data();
    void answersInEveryLanguage();
    void systemFollowsPreferredLanguages();
    void unknownKeyIsItsOwnText();
    void stringTablesComeFirst();
    void brokenTablesAreSkipped();
    void localeFollowsTheChoice();
    void systemChoiceIsNamedInTheLanguageShown();
    void formatsWithPlaceholders();
    void appTablesAreInTheResources();
    void usableFromQml();
    void qmlTranslationsFollowTheLanguage();
};

void LanguageManagerTest::startsFromTheStoredChoice_data()
{
    // An invalid QVariant stands for a store without the setting, which an empty string could not
    // express.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing stored") << QVariant() << "system";
    QTest::newRow("korean") << QVariant("ko") << "ko";
    QTest::newRow("chinese") << QVariant("zh-Hans") << "zh-Hans";
    QTest::newRow("system") << QVariant("system") << "system";
    QTest::newRow("unsupported code") << QVariant("fr") << "system";
    // Stored codes are matched with their exact case, so "zh-hans" counts as unsupported.
    QTest::newRow("wrong case") << QVariant("zh-hans") << "system";
}

void LanguageManagerTest::startsFromTheStoredChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    // With "fr" stored the manager reports "system" while the store still holds "fr": an
    // unsupported value is passed over, not replaced.
    Fixture fixture;
    if (stored.isValid())
        QVERIFY(fixture.store->setValue(QStringLiteral("appLanguage"), stored));
    LanguageManager &manager = fixture.make();
    QCOMPARE(manager.language(), expected);
    QCOMPARE(manager.selectedLanguage().rawValue(), expected);
    // Reading the choice writes nothing back.
    QCOMPARE(fixture.store->value(QStringLiteral("appLanguage")), stored);
}

void LanguageManagerTest::savesEveryChoice()
{
    Fixture fixture;
    LanguageManager &manager = fixture.make();
    // Attached before the first choice, so the count below covers every notification of this
    // manager's setters.
    QSignalSpy changed(&manager, &LanguageManager::languageChanged);

    manager.setSelectedLanguage(AppLanguage::korean);
    QCOMPARE(fixture.store->value(QStringLiteral("appLanguage")).toString(), QStringLiteral("ko"));
    QCOMPARE(manager.L(kComplete), QStringLiteral("완료"));
    manager.setSelectedLanguage(AppLanguage::korean);  // the same value still saves and notifies
    manager.setLanguage(QStringLiteral("system"));
    QCOMPARE(fixture.store->value(QStringLiteral("appLanguage")).toString(), QStringLiteral("system"));
    // One each for Korean, Korean again and system.
    QCOMPARE(changed.count(), 3);

    manager.setLanguage(QStringLiteral("fr"));  // no such choice: nothing changes
    QCOMPARE(manager.language(), QStringLiteral("system"));
    QCOMPARE(changed.count(), 3);

    // A new manager over the same store starts where this one left off.
    manager.setLanguage(QStringLiteral("de"));
    // A second store object opened by file path shows that the choice can be read from outside the
    // first object.
    UserDefaults reopened(fixture.store->filePath());
    // The preferred list is empty here, which does not matter to a fixed choice such as "de".
    LanguageManager again(LanguageManager::Dependencies{&reopened, [] { return QStringList(); }, {}});
    QCOMPARE(again.language(), QStringLiteral("de"));
    QCOMPARE(again.L(kComplete), QStringLiteral("Abgeschlossen"));
}

void LanguageManagerTest::answersInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en") << "en" << "Complete";
    QTest::newRow("de") << "de" << "Abgeschlossen";
    QTest::newRow("ja") << "ja" << "完了";
    QTest::newRow("ko") << "ko" << "완료";
    QTest::newRow("zh-Hans") << "zh-Hans" << "已完成";
}

// The single folder given to the manager does not exist, so an absent folder has to be tolerated
// as well.
void LanguageManagerTest::answersInEveryLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, expected);
    Fixture fixture;
    // No string tables at all: the compiled copy answers.
    LanguageManager &manager = fixture.make({fixture.dir.filePath(QStringLiteral("missing"))});
    manager.setLanguage(language);
    QCOMPARE(manager.L(kComplete), expected);
}

void LanguageManagerTest::systemFollowsPreferredLanguages()
{
    Fixture fixture;
    LanguageManager &manager = fixture.make();
    QCOMPARE(manager.language(), QStringLiteral("system"));
    // French is not supported and is passed over; "de-DE" then matches "de" without its region.
    // The stored choice remains "system", and only resolvedLanguage names the language in use.
    fixture.preferred = {QStringLiteral("fr-FR"), QStringLiteral("de-DE")};
    QCOMPARE(manager.resolvedLanguage().rawValue(), QStringLiteral("de"));
    QCOMPARE(manager.L(kComplete), QStringLiteral("Abgeschlossen"));
    // Worked out afresh on every lookup.
    fixture.preferred = {QStringLiteral("zh-Hans-CN")};
    QCOMPARE(manager.L(kComplete), QStringLiteral("已完成"));
    // With no supported language in the list, English answers.
    fixture.preferred = {QStringLiteral("fr-FR")};
    QCOMPARE(manager.L(kComplete), QStringLiteral("Complete"));
    // A fixed choice ignores the list.
    manager.setSelectedLanguage(AppLanguage::japanese);
    QCOMPARE(manager.L(kComplete), QStringLiteral("完了"));
}

void LanguageManagerTest::unknownKeyIsItsOwnText()
{
    Fixture fixture;
    LanguageManager &manager = fixture.make();
    // The key must come back under each choice, so no language's tables may turn an unknown key
    // into an empty text.
    for (const AppLanguage language : AppLanguage::allCases()) {
        manager.setSelectedLanguage(language);
        QCOMPARE(manager.L(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
        // A key may also be a plain phrase with a space and no dots.
        QCOMPARE(manager.L(QStringLiteral("Restart Daemon")), QStringLiteral("Restart Daemon"));
        QCOMPARE(manager.L(QString()), QString());
    }
}

// Fixes the lookup order: the chosen language's tables, then its built-in text, then the English
// tables, and at last the key itself. Each made-up key exists in one table only, which shows where
// an answer came from.
void LanguageManagerTest::stringTablesComeFirst()
{
    Fixture fixture;
    const QString first = fixture.folder(QStringLiteral("first"));
    const QString second = fixture.folder(QStringLiteral("second"));
    writeTableFile(first + "/ko.json", R"j({"setup.state.complete": "완료됨 (표)", "only.korean": "한국어만"})j");
    writeTableFile(first + "/en.json", R"j({"setup.state.complete": "Done (table)", "only.english": "English only"})j");
    // Repeats one key of the first folder and adds a new one, to tell merging from replacing.
    writeTableFile(second + "/ko.json", R"j({"setup.state.complete": "ignored", "only.second": "두 번째"})j");
    writeTableFile(second + "/zh-hans.json", R"j({"setup.state.complete": "完成（表）"})j");
    // The order of the folders is their priority: for Korean, "ignored" in the second loses to the
    // text in the first.
    LanguageManager &manager = fixture.make({first, second});

    manager.setSelectedLanguage(AppLanguage::korean);
    QCOMPARE(manager.L(kComplete), QStringLiteral("완료됨 (표)"));   // own table over the copy
    QCOMPARE(manager.L("only.korean"), QStringLiteral("한국어만"));
    QCOMPARE(manager.L("only.second"), QStringLiteral("두 번째"));  // tables merge, earlier folder wins
    QCOMPARE(manager.L("only.english"), QStringLiteral("English only"));  // English table as fall-back
    // This key is in none of the files written above, so the built-in Korean text answers.
    QCOMPARE(manager.L("macos.inbox_view.inbox"), QStringLiteral("받은 편지함"));

    manager.setSelectedLanguage(AppLanguage::german);
    QCOMPARE(manager.L(kComplete), QStringLiteral("Abgeschlossen"));  // own copy over the English table
    QCOMPARE(manager.L("only.english"), QStringLiteral("English only"));
    // Only English serves as fall-back; a Korean table is not consulted for German, and the key
    // comes back.
    QCOMPARE(manager.L("only.korean"), QStringLiteral("only.korean"));

    manager.setSelectedLanguage(AppLanguage::english);
    QCOMPARE(manager.L(kComplete), QStringLiteral("Done (table)"));

    manager.setSelectedLanguage(AppLanguage::chineseSimplified);  // lower-cased file name
    QCOMPARE(manager.L(kComplete), QStringLiteral("完成（表）"));

    // A changed file is read again.
    writeTableFile(first + "/ko.json", R"j({"setup.state.complete": "바뀜", "extra": "추가 항목"})j");
    // "extra" was not in the earlier Korean file, so a table kept from the first read would return
    // the key here.
    manager.setSelectedLanguage(AppLanguage::korean);
    QCOMPARE(manager.L("extra"), QStringLiteral("추가 항목"));
}

// Covers two levels of damage. A file that is not a JSON object is dropped whole with a warning,
// while a valid object loses only its unusable values, without a warning. In both cases the
// built-in text answers.
void LanguageManagerTest::brokenTablesAreSkipped()
{
    Fixture fixture;
    const QString folder = fixture.folder(QStringLiteral("broken"));
    // Cut off after the colon, so it does not parse at all.
    writeTableFile(folder + "/ja.json", "{\"setup.state.complete\": ");
    // Parses, but as an array, which has no keys to look up.
    writeTableFile(folder + "/de.json", R"j(["not", "an", "object"])j");
    // An empty text, a number and a null are all unusable as a text, so each of these keys must
    // fall through to the built-in Korean.
    writeTableFile(folder + "/ko.json", R"j({"setup.state.complete": "", "setup.state.blocked": 7, "setup.state.error": null})j");
    LanguageManager &manager = fixture.make({folder});
    // Has to be registered before the switch and the lookup that cause the warning. It also makes
    // the test fail if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ja.json is not a JSON object"));
    manager.setSelectedLanguage(AppLanguage::japanese);
    QCOMPARE(manager.L(kComplete), QStringLiteral("完了"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("de.json is not a JSON object"));
    manager.setSelectedLanguage(AppLanguage::german);
    QCOMPARE(manager.L(kComplete), QStringLiteral("Abgeschlossen"));
    manager.setSelectedLanguage(AppLanguage::korean);
    QCOMPARE(manager.L(kComplete), QStringLiteral("완료"));
    QCOMPARE(manager.L("setup.state.blocked"), QStringLiteral("이전 단계를 먼저 완료하세요"));
    QCOMPARE(manager.L("setup.state.error"), QStringLiteral("상태를 확인할 수 없음"));
}

void LanguageManagerTest::localeFollowsTheChoice()
{
    Fixture fixture;
    LanguageManager &manager = fixture.make();
    // Without a fixed choice the locale is the system's own, whatever the preferred list of the
    // fixture says.
    QCOMPARE(manager.locale(), QLocale::system());
    manager.setSelectedLanguage(AppLanguage::chineseSimplified);
    QCOMPARE(manager.locale().language(), QLocale::Chinese);
    // The language alone would not tell simplified from traditional Chinese, so the script is
    // checked too.
    QCOMPARE(manager.locale().script(), QLocale::SimplifiedHanScript);
    manager.setSelectedLanguage(AppLanguage::german);
    QCOMPARE(manager.locale().language(), QLocale::German);
    manager.setSelectedLanguage(AppLanguage::korean);
    QCOMPARE(manager.locale().language(), QLocale::Korean);
}

// The picker names each language in itself; following the system has no
// language of its own and is named in the one shown, following a switch.
void LanguageManagerTest::systemChoiceIsNamedInTheLanguageShown()
{
    Fixture fixture;
    LanguageManager &manager = fixture.make();
    LanguageChoiceModel *choices = manager.choices();
    // Reads the name from the model at each call, so the checks see the current text and not one
    // remembered from before a switch.
    const auto name = [choices](int row) { return choices->index(row).data(LanguageChoiceModel::NameRole).toString(); };
    manager.setSelectedLanguage(AppLanguage::english);
    QCOMPARE(name(0), QStringLiteral("System Default"));
    // Attached after the switch to English, so exactly the one change caused by the switch to
    // German is counted.
    QSignalSpy renamed(choices, &QAbstractItemModel::dataChanged);
    manager.setSelectedLanguage(AppLanguage::german);
    QCOMPARE(renamed.size(), 1);
    QCOMPARE(name(0), QStringLiteral("Systemstandard"));
    manager.setSelectedLanguage(AppLanguage::japanese);
    QCOMPARE(name(0), QStringLiteral("システムのデフォルト"));
    // Row 5 is German and keeps its own name while the app is shown in Japanese; only row 0 is
    // translated.
    QCOMPARE(name(5), QStringLiteral("Deutsch"));
}

void LanguageManagerTest::formatsWithPlaceholders()
{
    Fixture fixture;
    LanguageManager &manager = fixture.make();
    manager.setSelectedLanguage(AppLanguage::english);
    QCOMPARE(manager.format("macos.setup.ready_of_total", {3, 5}), QStringLiteral("3 of 5 ready"));
    QCOMPARE(manager.format("crew.agent_count_format", {4}), QStringLiteral("4 agents"));
    QCOMPARE(manager.format("macos.crew.accessibility_summary", {"web", "expanded", 2}),
             QStringLiteral("web, expanded, 2 members"));
    // A placeholder without an argument stays in the text as written: 3 fills the first, and
    // "%2$d" remains.
    QCOMPARE(manager.format("macos.setup.ready_of_total", {3}), QStringLiteral("3 of %2$d ready"));
    manager.setSelectedLanguage(AppLanguage::japanese);
    // Placeholders are filled by number and not by order of appearance. The Japanese text puts the
    // total first, so {3, 5} reads 5 and then 3.
    QCOMPARE(manager.format("macos.setup.ready_of_total", {3, 5}), QStringLiteral("5 件中 3 件準備完了"));
    manager.setSelectedLanguage(AppLanguage::german);
    // An argument that itself looks like a placeholder is inserted as it is and not filled a
    // second time.
    QCOMPARE(manager.format("macos.device.could_not_complete", {"%1$@ %d"}),
             QStringLiteral("Das konnte nicht abgeschlossen werden: %1$@ %d"));
    // An unknown key is its own text, and since it has no placeholder the argument goes unused.
    QCOMPARE(manager.format("no.such.key", {1}), QStringLiteral("no.such.key"));
}

void LanguageManagerTest::appTablesAreInTheResources()
{
    // The foundation's folder must come first in this list, the position in which the earlier
    // folder wins for a repeated key.
    const QStringList folders = StringTables::resourceFolders();
    QVERIFY(!folders.isEmpty());
    QCOMPARE(folders.first(), QStringLiteral(":/Vorlix/Foundation/strings"));
    // The code doubles as the failure message, so a failure names the language whose table did not
    // load.
    for (const char *code : {"en", "de", "ja", "ko", "zh-Hans"})
        QVERIFY2(StringTables::load(folders.first() + "/" + QLatin1String(code) + ".json"), code);
}

void LanguageManagerTest::usableFromQml()
{
    // The app's instance, over the isolation-aware store of the test home.
    LanguageManager &shared = LanguageManager::shared();
    shared.setSelectedLanguage(AppLanguage::english);
    // The shared manager writes to the app's default store, not to a fixture's file.
    QCOMPARE(DesktopIsolation::defaults().value(QStringLiteral("appLanguage")).toString(), QStringLiteral("en"));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    // The comma expressions read LanguageManager.language and discard it. That read makes each
    // binding depend on the property; a call to L or format alone would register no dependency,
    // and the text would stay in the old language after a switch.
    component.setData(R"(
        import QtQuick
        import Vorlix.Foundation
        QtObject {
            property string complete: LanguageManager.language, LanguageManager.L("setup.state.complete")
            property string ready: LanguageManager.language, LanguageManager.format("macos.setup.ready_of_total", [2, 4])
            property int choices: LanguageManager.choices.count
            property string localeName: LanguageManager.locale.name
            function choose(code) { LanguageManager.language = code }
        }
    )", QUrl(QStringLiteral("qrc:/LanguageManagerTest.qml")));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("complete").toString(), QStringLiteral("Complete"));
    QCOMPARE(object->property("ready").toString(), QStringLiteral("2 of 4 ready"));
    QCOMPARE(object->property("choices").toInt(), 6);

    // A QML function without declared types takes its parameters as QVariant, so the argument has
    // to be wrapped as one.
    QMetaObject::invokeMethod(object.get(), "choose", Q_ARG(QVariant, QVariant(QStringLiteral("ja"))));
    // The assignment in QML reached the C++ instance, so both sides share one manager.
    QCOMPARE(shared.language(), QStringLiteral("ja"));
    QCOMPARE(object->property("complete").toString(), QStringLiteral("完了"));
    QCOMPARE(object->property("ready").toString(), QStringLiteral("4 件中 2 件準備完了"));
    QCOMPARE(object->property("localeName").toString(), QStringLiteral("ja_JP"));
    // Now the switch starts in C++, and the binding has to follow just the same.
    shared.setSelectedLanguage(AppLanguage::chineseSimplified);
    QCOMPARE(object->property("complete").toString(), QStringLiteral("已完成"));
}

void LanguageManagerTest::qmlTranslationsFollowTheLanguage()
{
    LanguageManager &shared = LanguageManager::shared();
    shared.setSelectedLanguage(AppLanguage::english);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    // Unlike the bindings in the test above, those with qsTr do not read LanguageManager.language,
    // so they change only if a switch makes them run again. One of them calls qsTr directly, one
    // through a function, and one passes the translated text to fill, which also depends on total.
    component.setData(R"(
        import QtQuick
        import Vorlix.Foundation
        QtObject {
            property int total: 4
            function completeWord() { return qsTr("setup.state.complete") }
            property string complete: qsTr("setup.state.complete")
            property string throughFunction: completeWord()
            property string ready: LanguageManager.fill(qsTr("macos.setup.ready_of_total"), [2, total])
            property string unknown: qsTr("no.such.key")
        }
    )", QUrl(QStringLiteral("qrc:/LanguageManagerQsTrTest.qml")));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // Reads all four properties after a change. The unknown key has to stay as it is in each
    // language. A failing QCOMPARE leaves only this lambda, so later checks still run.
    const auto check = [&](const char *complete, const char *ready) {
        QCOMPARE(object->property("complete").toString(), QString::fromUtf8(complete));
        QCOMPARE(object->property("throughFunction").toString(), QString::fromUtf8(complete));
        QCOMPARE(object->property("ready").toString(), QString::fromUtf8(ready));
        QCOMPARE(object->property("unknown").toString(), QStringLiteral("no.such.key"));
    };
    check("Complete", "2 of 4 ready");
    shared.setSelectedLanguage(AppLanguage::japanese);
    check("完了", "4 件中 2 件準備完了");
    // Changing total in Japanese shows that the binding still follows its other input after being
    // translated again.
    object->setProperty("total", 5);
    check("完了", "5 件中 2 件準備完了");
    shared.setSelectedLanguage(AppLanguage::english);
    // Back in English, the 5 has to survive the switch: the text changes and the value does not.
    check("Complete", "2 of 5 ready");
    // Qt's own texts are not the app's: a key outside the tables stays as asked.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "no.such.key"), QStringLiteral("no.such.key"));
}

VORLIX_TEST_MAIN_CORE(LanguageManagerTest)
#include "LanguageManagerTest.moc"
