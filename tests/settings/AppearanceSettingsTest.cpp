/*
 * Runs the appearance settings against small preference files and checks three things: what is
 * read, what is stored and what is signalled. A picker test goes from the label shown, through the
 * choice model's value and the setter, to the stored key, then back from the stored value to the
 * same row. Each file has its own name, so a value stored by one test cannot stand in for a
 * default in another. The version card tests need no file: they change a RelaySettings object or
 * send a click and watch the card's signals.
 */
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Settings/AppearanceSettings.h>
#include <Settings/TerminalOptionChoiceModel.h>
#include <Settings/VersionCard.h>

#include <Account/RelaySettings.h>

#include <QSignalSpy>

// The appearance page's stored settings: the defaults the readers use while
// a key is missing (nothing written by reading), the values the pickers
// store, the slider texts; and the version card's relay line.
class AppearanceSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsWriteNothing()
    {
        UserDefaults defaults(TempHome::current()->path(QStringLiteral("fresh.ini")));
        AppearanceSettings settings(defaults);
        QCOMPARE(settings.autoFitEnabled(), true);
        QCOMPARE(settings.copyOnSelect(), true);
        QCOMPARE(settings.desktopHistoryRewrapEnabled(), false);
        QCOMPARE(settings.desktopHistoryDeHardWrapEnabled(), false);
        QCOMPARE(settings.terminalHistoryLimit(), 500);
        QCOMPARE(settings.terminalScrollSensitivity(), 1.5);
        QCOMPARE(settings.heldKeyRepeatIntervalMs(), 80.0);
        QCOMPARE(settings.wallpaperBlurRadius(), 24.0);
        QCOMPARE(settings.wallpaperTransparency(), 0.7);
        QCOMPARE(settings.terminalTransparency(), 0.7);
        // By now the getters for these keys have run, so one that saved its default while reading
        // would show here. A missing key has to stay missing, or a default could no longer be told
        // from a user's choice.
        for (const char *key : {AppearanceSettings::autoFitKey, AppearanceSettings::historyLimitKey,
                                AppearanceSettings::blurRadiusKey, AppearanceSettings::copyOnSelectKey})
            QVERIFY(!defaults.contains(QLatin1String(key)));
    }

    void choicesStoreTheirValues_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("stored");
        // Zero is a real choice here, not a sign of a missing key: with no key stored the limit
        // reads as 500, as defaultsWriteNothing checks.
        QTest::newRow("All is 0") << "history" << "All" << AppearanceSettings::historyLimitKey << 0.0;
        QTest::newRow("1000") << "history" << "1000" << AppearanceSettings::historyLimitKey << 1000.0;
        QTest::newRow("Raw is 0.0") << "repeat" << "Raw (system speed)" << AppearanceSettings::repeatIntervalKey << 0.0;
        QTest::newRow("Slowest") << "repeat" << "Slowest" << AppearanceSettings::repeatIntervalKey << 160.0;
        // The label holds the multiplication sign U+00D7, which has to match the model's text
        // exactly. The row's tag has a plain x and also names the preference file.
        QTest::newRow("0.75x") << "sensitivity" << QStringLiteral("0.75\u00d7") << AppearanceSettings::scrollSensitivityKey
                               << 0.75;
    }
    void choicesStoreTheirValues()
    {
        QFETCH(QString, picker);
        QFETCH(QString, label);
        QFETCH(QString, key);
        QFETCH(double, stored);
        // The tag becomes the file name, so rows do not see each other's stored values. Two rows
        // with the same tag would share a file.
        UserDefaults defaults(TempHome::current()->path(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".ini")));
        AppearanceSettings settings(defaults);
        // Any picker name other than "history" and "repeat" ends up at the sensitivity choices,
        // here and in the setter chain below; a new picker needs a branch in both.
        TerminalOptionChoiceModel *choices = picker == QLatin1String("history") ? settings.historyLimitChoices()
            : picker == QLatin1String("repeat")                               ? settings.repeatIntervalChoices()
                                                                              : settings.scrollSensitivityChoices();
        // Stays -1 when no label matches, which the check after the loop turns into a failure
        // before the row is used.
        int row = -1;
        for (int i = 0; i < choices->rowCount(); ++i) {
            if (choices->data(choices->index(i), TerminalOptionChoiceModel::LabelRole).toString() == label)
                row = i;
        }
        QVERIFY(row >= 0);
        QSignalSpy changed(&settings, &AppearanceSettings::changed);
        // The value comes from the model, not from the test's own column, so the comparison below
        // covers both the label's value and the setter. For "Slowest" the model must give 160, the
        // setter must store it under the repeat key, and looking up 160 must lead back to this
        // row.
        const QVariant value = choices->valueAt(row);
        if (picker == QLatin1String("history"))
            settings.setTerminalHistoryLimit(value.toInt());
        else if (picker == QLatin1String("repeat"))
            settings.setHeldKeyRepeatIntervalMs(value.toDouble());
        else
            settings.setTerminalScrollSensitivity(value.toDouble());
        // The history limit is set as an int and the others as doubles; reading all of them back
        // as double lets one column hold every expected value.
        QCOMPARE(defaults.value(key).toDouble(), stored);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(choices->indexOfValue(stored), row);
    }

    // True is also the default for copy on select. Turning it off and on again must leave the key
    // in the store: a setter that removed the key when the value equals the default would fail
    // here.
    void switchStaysWrittenAfterOffAndOn()
    {
        UserDefaults defaults(TempHome::current()->path(QStringLiteral("switch.ini")));
        AppearanceSettings settings(defaults);
        settings.setCopyOnSelect(false);
        QCOMPARE(settings.copyOnSelect(), false);
        settings.setCopyOnSelect(true);
        QVERIFY(defaults.contains(QLatin1String(AppearanceSettings::copyOnSelectKey)));
        QCOMPARE(settings.copyOnSelect(), true);
        // Another writer of the same store shows here.
        QSignalSpy changed(&settings, &AppearanceSettings::changed);
        // This write goes round the settings object. No event loop runs before the count is
        // checked, so the signal must arrive during setValue, exactly once, and the getter must
        // then read the stored value and not an older copy.
        defaults.setValue(QLatin1String(AppearanceSettings::autoFitKey), false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.autoFitEnabled(), false);
    }

    void valueTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("percent");
        QTest::newRow("default") << 0.7 << "70%";
        // 0.29 has no exact binary form, and 0.29 times 100 comes out just below 29 as a double.
        // Cutting off the fraction gives 28, where rounding would give 29.
        QTest::newRow("truncated, not rounded") << 0.29 << "28%";
        QTest::newRow("top of the range") << 1.08 << "108%";
        QTest::newRow("bottom of the range") << 0.2 << "20%";
    }
    void valueTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, percent);
        QCOMPARE(AppearanceSettings::percentText(value), percent);
    }

    // The fraction is dropped, so 39.9 gives 39. 1e30 does not fit an int, and converting such a
    // double directly is undefined in C++, so the result has to be limited to the largest int.
    void blurPoints()
    {
        QCOMPARE(AppearanceSettings::blurPoints(24.0), 24);
        QCOMPARE(AppearanceSettings::blurPoints(39.9), 39);
        QCOMPARE(AppearanceSettings::blurPoints(1e30), std::numeric_limits<int>::max());
    }

    // "· auto" is for a relay the app chose, never for one the user pinned.
    void versionCardAutoMark()
    {
        RelaySettings relay(nullptr);
        VersionCard card(relay);
        relay.setEndpoint(RelayEndpoint::global());
        QVERIFY(card.showsAutoMark());
        // Created after the global endpoint was set, so it counts only signals caused by the
        // pinned relay.
        QSignalSpy changed(&card, &VersionCard::relayChanged);
        relay.setEndpoint(RelayEndpoint::custom(QStringLiteral("https://relay.example.org:8443")));
        QVERIFY(changed.count() >= 1);
        // The host alone is shown: scheme and port 8443 are left out.
        QCOMPARE(card.relayHost(), QStringLiteral("relay.example.org"));
        QVERIFY(!card.showsAutoMark());
    }

    void versionCardAltClick_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Alt") << int(Qt::AltModifier) << true;
        // Alt is tested as one bit among the modifiers, so further keys held with it do not stop
        // the dialog. Comparing the whole value with Alt would fail this row.
        QTest::newRow("Alt+Shift") << int(Qt::AltModifier | Qt::ShiftModifier) << true;
        QTest::newRow("plain") << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl") << int(Qt::ControlModifier) << false;
    }
    void versionCardAltClick()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        RelaySettings relay(nullptr);
        VersionCard card(relay);
        QSignalSpy requested(&card, &VersionCard::customRelayDialogRequested);
        card.click(modifiers);
        // The count is read right after the click, so the request must be emitted during the call;
        // for the other modifiers it must stay at zero.
        QCOMPARE(requested.count(), opens ? 1 : 0);
    }
};

VORLIX_TEST_MAIN_CORE(AppearanceSettingsTest)
#include "AppearanceSettingsTest.moc"
