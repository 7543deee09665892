/*
 * Pins down the set of languages the app offers and how an ordered list of system preferences is
 * reduced to one of them. The first test fixes raw values, display names and their order. The
 * second is table-driven: Qt Test calls the _data function once, then runs the body for each row
 * it built.
 */
#include "support/TestMain.h"

#include <Foundation/AppLanguage.h>

class AppLanguageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void casesAndRawValues();
    void resolvesPreferredLanguages_data();
    void resolvesPreferredLanguages();
};

void AppLanguageTest::casesAndRawValues()
{
    // Both lists are filled in allCases() order, so the comparisons after the loop fix the order
    // as well as the contents.
    QStringList rawValues;
    QStringList names;
    for (const AppLanguage language : AppLanguage::allCases()) {
        rawValues << language.rawValue();
        names << language.displayName();
        QCOMPARE(language.id(), language.rawValue());
        QVERIFY(AppLanguage::fromRawValue(language.rawValue()).has_value());
        QCOMPARE(AppLanguage::fromRawValue(language.rawValue())->rawValue(), language.rawValue());
    }
    QCOMPARE(rawValues, (QStringList{"system", "en", "zh-Hans", "ja", "ko", "de"}));
    QCOMPARE(names, (QStringList{"System Default", "English", "简体中文", "日本語", "한국어", "Deutsch"}));
    // Lookup by raw value is exact: other letter case, a leading space or a shortened tag gives no
    // value. "zh" is refused here although the preference search below accepts it.
    for (const char *other : {"fr", "", "EN", "zh-hans", "zh", "System", " en"})
        QVERIFY2(!AppLanguage::fromRawValue(QString::fromLatin1(other)).has_value(), other);
}

void AppLanguageTest::resolvesPreferredLanguages_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("expected");
    QTest::newRow("second preference served") << QStringList{"fr-FR", "de-DE"} << "de";
    QTest::newRow("script and region") << QStringList{"zh-Hans-CN"} << "zh-Hans";
    QTest::newRow("nothing served") << QStringList{"fr-FR"} << "en";
    QTest::newRow("empty list") << QStringList{} << "en";
    QTest::newRow("region falls back") << QStringList{"de-AT"} << "de";
    QTest::newRow("script falls back") << QStringList{"de-Latn-CH"} << "de";
    QTest::newRow("mainland region implies simplified") << QStringList{"zh-CN"} << "zh-Hans";
    QTest::newRow("bare chinese") << QStringList{"zh"} << "zh-Hans";
    // Traditional Chinese is passed over, not mapped to zh-Hans, so the search moves on to ko-KR
    // and gives "ko".
    QTest::newRow("traditional not served") << QStringList{"zh-Hant-TW", "ko-KR"} << "ko";
    QTest::newRow("taiwan region implies traditional") << QStringList{"zh-TW", "ja-JP"} << "ja";
    QTest::newRow("only traditional") << QStringList{"zh-Hant"} << "en";
    QTest::newRow("posix form") << QStringList{"de_DE.UTF-8"} << "de";
    QTest::newRow("posix chinese") << QStringList{"zh_CN.UTF-8@pinyin"} << "zh-Hans";
    QTest::newRow("case insensitive") << QStringList{"JA-jp"} << "ja";
    QTest::newRow("english first wins") << QStringList{"en-GB", "de-DE"} << "en";
    QTest::newRow("junk skipped") << QStringList{"", "C", "*", "english", "ko"} << "ko";
    // The whole language part has to match: "den" begins with "de" but still ends at the fallback
    // "en".
    QTest::newRow("prefix is not a language") << QStringList{"den", "jav"} << "en";
}

void AppLanguageTest::resolvesPreferredLanguages()
{
    QFETCH(QStringList, preferred);
    QFETCH(QString, expected);
    QCOMPARE(AppLanguage::resolvedSystemLanguage(preferred).rawValue(), expected);
}

VORLIX_TEST_MAIN_CORE(AppLanguageTest)
#include "AppLanguageTest.moc"
