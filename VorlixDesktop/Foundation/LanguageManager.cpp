/*
 * Holds the chosen interface language and turns text keys into words for both C++ and QML. A
 * lookup resolves the choice to a language, searches the given tables and then the shipped ones,
 * and falls back to English. Qt's own translation calls reach the same lookup through a translator
 * installed when the application object starts. A change of choice is stored first and announced
 * afterwards, so whatever reacts to it already reads the new language.
 */
#include "LanguageManager.h"

#include "PlaceholderFormatter.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include <QCoreApplication>
#include <QThread>
#include <QTranslator>
#include <QVariantMap>

namespace {

AppLanguage initialLanguage(const UserDefaults &defaults)
{
    // Both a missing preference and a stored value that fromRawValue() does not know end as
    // `system`.
    const QVariant stored = defaults.value(QString::fromLatin1(LanguageManager::defaultsKey));
    const QString rawValue = stored.isValid() ? stored.toString() : QStringLiteral("system");
    return AppLanguage::fromRawValue(rawValue).value_or(AppLanguage::system);
}

// Qt's translation of every text (QML's qsTr among them): the app's string
// tables in the user's language, whatever the context. A key the tables do
// not hold stays untranslated. The app's language is looked up on the first
// text asked for, not when the application is built: the layout direction
// Qt asks for then is not one of the app's texts.
class StringTableTranslator final : public QTranslator {
public:
    // A QTranslator with no file loaded reports itself empty; this one has texts to give although
    // it loads none.
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        if (!sourceText || !*sourceText || qstrcmp(sourceText, "QT_LAYOUT_DIRECTION") == 0)
            return {};
        const QString key = QString::fromUtf8(sourceText);
        const QString text = LanguageManager::shared().L(key);
        // L() hands the key itself back when no table holds it. Returning a null string then tells
        // Qt there is no translation here, so it can ask other translators before showing the
        // source text.
        return text == key ? QString() : text;
    }
};

void installStringTableTranslator()
{
    QCoreApplication::installTranslator(new StringTableTranslator);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installStringTableTranslator)

LanguageManager &LanguageManager::shared()
{
    // Initialising a function-local static runs once even when several threads ask together. The
    // instance is never deleted, so references to it stay good until the process ends.
    static LanguageManager *instance = [] {
        auto *manager = new LanguageManager(Dependencies{nullptr, {}, StringTables::appFolders()});
        // The one instance belongs to the GUI thread whoever asks first.
        if (QCoreApplication *app = QCoreApplication::instance(); app && manager->thread() != app->thread())
            manager->moveToThread(app->thread());
        return manager;
    }();
    return *instance;
}

LanguageManager *LanguageManager::create(QQmlEngine *engine, QJSEngine *)
{
    LanguageManager *manager = &shared();
    manager->attach(engine);
    // The same object serves every engine and C++ code, so no engine may delete it as it would a
    // singleton of its own.
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

LanguageManager::LanguageManager(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults)
    , m_preferredLanguages(std::move(dependencies.preferredLanguages))
    , m_tables(std::move(dependencies.tableFolders))
    , m_shipped({StringTables::shippedFolder()})
    , m_selected(AppLanguage::system)
    , m_choices(new LanguageChoiceModel(this))
{
    // `system` only fills the member until here, where the saved choice replaces it.
    m_selected.store(initialLanguage(defaults()));
}

UserDefaults &LanguageManager::defaults() const
{
    return m_defaults ? *m_defaults : DesktopIsolation::defaults();
}

AppLanguage LanguageManager::selectedLanguage() const
{
    // The choice is kept as an atomic int, so a text can be looked up on another thread while the
    // choice changes.
    return AppLanguage(static_cast<AppLanguage::Case>(m_selected.load()));
}

void LanguageManager::setSelectedLanguage(AppLanguage language)
{
    // The new choice must be in place before the signal, the model update and the retranslation,
    // since each of them leads back to lookups that read it. A failed save is only logged: the
    // choice still applies for this run.
    m_selected.store(language);
    if (!defaults().setValue(QString::fromLatin1(defaultsKey), language.rawValue()))
        qWarning("Could not save the interface language");
    Q_EMIT languageChanged();
    m_choices->languageShownChanged();
    // Engines are held by QPointer, which turns null when one is destroyed; those entries are
    // dropped before the loop dereferences the rest.
    m_engines.removeIf([](const QPointer<QQmlEngine> &engine) { return engine.isNull(); });
    for (const QPointer<QQmlEngine> &engine : std::as_const(m_engines))
        engine->retranslate();
}

void LanguageManager::attach(QQmlEngine *engine)
{
    // An engine is listed once however often it is attached, so a change retranslates it once.
    if (engine && !m_engines.contains(engine))
        m_engines.append(engine);
}

void LanguageManager::setLanguage(const QString &rawValue)
{
    if (const std::optional<AppLanguage> language = AppLanguage::fromRawValue(rawValue))
        setSelectedLanguage(*language);
}

QStringList LanguageManager::preferredLanguages() const
{
    return m_preferredLanguages ? m_preferredLanguages() : QLocale::system().uiLanguages();
}

AppLanguage LanguageManager::resolvedLanguage() const
{
    const AppLanguage selected = selectedLanguage();
    if (selected != AppLanguage::system)
        return selected;
    return AppLanguage::resolvedSystemLanguage(preferredLanguages());
}

QLocale LanguageManager::locale() const
{
    const AppLanguage selected = selectedLanguage();
    // For `system` this is the platform's locale, not one built from the resolved language, so the
    // formatting of numbers can follow another language than the words.
    if (selected == AppLanguage::system)
        return QLocale::system();
    return QLocale(selected.rawValue());
}


QString LanguageManager::L(const QString &key) const
{
    const QString english = QStringLiteral("en");
    const QString code = resolvedLanguage().rawValue();
    // A key missing from the given tables is tried in the shipped one before English is
    // considered, so a text in the user's language wins over an English one from any folder.
    if (const std::optional<QString> tableText = m_tables.text(code, key))
        return *tableText;
    if (const std::optional<QString> shippedText = m_shipped.text(code, key))
        return *shippedText;
    return m_tables.text(english, key).value_or(m_shipped.text(english, key).value_or(key));
}

QString LanguageManager::text(const QString &key, const QVariantList &values)
{
    const LanguageManager &language = shared();
    if (!values.isEmpty())
        return language.format(key, values);
    // The tables write a percent sign as "%%" everywhere; a text shown as it
    // stands reads it as one.
    QString shown = language.L(key);
    // Only a text without values is unescaped here: "100%%" is shown as "100%". With values, the
    // text goes through format() instead.
    shown.replace(QLatin1String("%%"), QLatin1String("%"));
    return shown;
}

QLocale LanguageManager::currentLocale()
{
    return shared().locale();
}

QString LanguageManager::format(const QString &key, const QVariantList &values) const
{
    return fill(L(key), values);
}

QString LanguageManager::fill(const QString &text, const QVariantList &values) const
{
    return PlaceholderFormatter::format(text, values, locale());
}
