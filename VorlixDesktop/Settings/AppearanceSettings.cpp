/*
 * Reads and writes the appearance page's values straight through a preferences store, keeping no
 * copy of its own. Each getter asks the store again and uses its default when the key is missing;
 * each setter goes through store(). A successful write comes back through the store's notifier,
 * passes isOwnKey() and becomes changed(), the one signal the stored settings share, so writes
 * from here and from elsewhere follow the same path. Values are stored as given, without a range
 * check.
 */
#include "AppearanceSettings.h"

#include "TerminalOptionChoiceModel.h"

#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/QmlStores.h>

#include <cmath>
#include <limits>

namespace {

using Choice = TerminalOptionChoiceModel::Choice;

// A new setting's key must be added here too, or its getter stays right but QML is not told when
// the value changes.
const char *const ownKeys[] = {AppearanceSettings::autoFitKey,          AppearanceSettings::copyOnSelectKey,
                               AppearanceSettings::rewrapKey,           AppearanceSettings::deHardWrapKey,
                               AppearanceSettings::historyLimitKey,     AppearanceSettings::scrollSensitivityKey,
                               AppearanceSettings::repeatIntervalKey,   AppearanceSettings::blurRadiusKey,
                               AppearanceSettings::wallpaperTransparencyKey,
                               AppearanceSettings::terminalTransparencyKey};

// A value written by another tool may be far outside any range: it reads as
// the nearest whole number an int holds.
int truncatedInt(double value)
{
    // Handled first because NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    // Keeps the cast within range: 3e10 gives 2147483647 instead of undefined behaviour.
    if (truncated >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (truncated <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(truncated);
}

} // namespace

// The rows include the fallbacks of the matching getters, 500, 1.5 and 80, so an untouched setting
// has a row of its own; change a fallback and its row together. The models are children of this
// object and are deleted with it.
AppearanceSettings::AppearanceSettings(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults),
      m_historyLimits(new TerminalOptionChoiceModel({Choice{QStringLiteral("200"), false, 200},
                                                     Choice{QStringLiteral("500"), false, 500},
                                                     Choice{QStringLiteral("1000"), false, 1000},
                                                     Choice{QStringLiteral("All"), true, 0}},
                                                    this)),
      m_sensitivities(new TerminalOptionChoiceModel({Choice{QStringLiteral("0.75\u00d7"), false, 0.75},
                                                     Choice{QStringLiteral("1\u00d7"), false, 1.0},
                                                     Choice{QStringLiteral("1.5\u00d7"), false, 1.5},
                                                     Choice{QStringLiteral("2\u00d7"), false, 2.0}},
                                                    this)),
      m_repeatIntervals(new TerminalOptionChoiceModel({Choice{QStringLiteral("Raw (system speed)"), true, 0.0},
                                                       Choice{QStringLiteral("Default"), true, 80.0},
                                                       Choice{QStringLiteral("Slower"), true, 120.0},
                                                       Choice{QStringLiteral("Slowest"), true, 160.0}},
                                                      this))
{
    connect(m_defaults.notifier(), &UserDefaultsNotifier::valueChanged, this, [this](const QString &key) {
        // Other keys of the same store are ignored, so they do not make QML read every setting
        // here again.
        if (isOwnKey(key))
            Q_EMIT changed();
    });
}

AppearanceSettings *AppearanceSettings::create(QQmlEngine *engine, QJSEngine *)
{
    // QML calls this for its singleton because the constructor needs a preferences store, which
    // the engine cannot supply.
    return QmlStores::take<AppearanceSettings>(engine);
}

bool AppearanceSettings::isOwnKey(const QString &key)
{
    for (const char *own : ownKeys) {
        if (key == QLatin1String(own))
            return true;
    }
    return false;
}

bool AppearanceSettings::boolValue(const char *key, bool fallback) const
{
    const QVariant stored = m_defaults.value(QLatin1String(key));
    if (!stored.isValid() || stored.isNull())
        return fallback;
    // The INI store hands values back as text.
    const QString text = stored.toString();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    // Other text follows QVariant's rule: empty text and "false" in any case are false, and the
    // rest, such as "yes", is true.
    return stored.toBool();
}

double AppearanceSettings::numberValue(const char *key, double fallback) const
{
    const QVariant stored = m_defaults.value(QLatin1String(key));
    if (!stored.isValid() || stored.isNull())
        return fallback;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // Text that is no number counts as missing: "abc" gives the fallback, "1.5" gives 1.5.
    return ok ? value : fallback;
}

void AppearanceSettings::store(const char *key, const QVariant &value)
{
    const bool stored = m_defaults.setValue(QLatin1String(key), value);
    // On failure the error text is the store's file path. Because it is compared first, a second
    // failure on the same file emits no further saveErrorChanged, and the next success clears it
    // with one.
    const QString error = stored ? QString() : m_defaults.filePath();
    if (error != m_saveError) {
        m_saveError = error;
        Q_EMIT saveErrorChanged();
    }
    // The store announces stored changes itself; a failed one is redrawn too.
    if (!stored)
        Q_EMIT changed();
}

bool AppearanceSettings::autoFitEnabled() const { return boolValue(autoFitKey, true); }
void AppearanceSettings::setAutoFitEnabled(bool on) { store(autoFitKey, on); }
bool AppearanceSettings::copyOnSelect() const { return boolValue(copyOnSelectKey, true); }
void AppearanceSettings::setCopyOnSelect(bool on) { store(copyOnSelectKey, on); }
bool AppearanceSettings::desktopHistoryRewrapEnabled() const { return boolValue(rewrapKey, false); }
void AppearanceSettings::setDesktopHistoryRewrapEnabled(bool on) { store(rewrapKey, on); }
bool AppearanceSettings::desktopHistoryDeHardWrapEnabled() const { return boolValue(deHardWrapKey, false); }
void AppearanceSettings::setDesktopHistoryDeHardWrapEnabled(bool on) { store(deHardWrapKey, on); }
// Read as a double first, so a stored "1000.7" still counts and becomes 1000.
int AppearanceSettings::terminalHistoryLimit() const { return truncatedInt(numberValue(historyLimitKey, 500)); }
void AppearanceSettings::setTerminalHistoryLimit(int limit) { store(historyLimitKey, limit); }
double AppearanceSettings::terminalScrollSensitivity() const { return numberValue(scrollSensitivityKey, 1.5); }
void AppearanceSettings::setTerminalScrollSensitivity(double multiplier) { store(scrollSensitivityKey, multiplier); }
double AppearanceSettings::heldKeyRepeatIntervalMs() const { return numberValue(repeatIntervalKey, 80.0); }
void AppearanceSettings::setHeldKeyRepeatIntervalMs(double milliseconds) { store(repeatIntervalKey, milliseconds); }
// The radius keeps its fraction in the store; blurPoints() drops it for display only.
double AppearanceSettings::wallpaperBlurRadius() const { return numberValue(blurRadiusKey, 24.0); }
void AppearanceSettings::setWallpaperBlurRadius(double points) { store(blurRadiusKey, points); }
double AppearanceSettings::wallpaperTransparency() const { return numberValue(wallpaperTransparencyKey, 0.7); }
void AppearanceSettings::setWallpaperTransparency(double value) { store(wallpaperTransparencyKey, value); }
double AppearanceSettings::terminalTransparency() const { return numberValue(terminalTransparencyKey, 0.7); }
void AppearanceSettings::setTerminalTransparency(double value) { store(terminalTransparencyKey, value); }

QString AppearanceSettings::percentText(double value)
{
    // In binary floating point 0.29 * 100.0 is just under 29, which is why it truncates to 28. An
    // extreme stored value stays printable: 1e12 shows as 2147483647%.
    return QString::number(truncatedInt(value * 100.0)) + QLatin1Char('%');
}

int AppearanceSettings::blurPoints(double value) { return truncatedInt(value); }
