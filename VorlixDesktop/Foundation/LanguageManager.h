#pragma once

#include "AppLanguage.h"
#include "LanguageChoiceModel.h"
#include "StringTables.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>

class UserDefaults;

// The app's interface language and the one lookup of every user-visible text.
//
// A key is answered by, first to last: the effective language's string tables,
// the foundation's built-in table in that language, the English string tables,
// the built-in English table, and finally the key itself. Every text of the
// app lives in these JSON tables, in all five languages. The choice is kept under
// "appLanguage" in the preferences store and applies at once.
//
// QML looks texts up with Qt's own `qsTr`: a translator installed on the
// application answers every key from these tables (the context is ignored),
// and a change of language re-translates the engines the manager knows (the
// app's, and every engine that uses the `LanguageManager` singleton), so a
// shown text follows at once. A text with values fills the translated text:
//     text: qsTr("setup.state.complete")
//     text: LanguageManager.fill(qsTr("macos.board.to_review"), [count])
// C++ code asks `LanguageManager::text`, and `LanguageManager::follow` to word
// again on a switch. The language is the app's one process-wide setting, as
// Qt's own translator is: code reaches it through these, not through shared().
class LanguageManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The raw value of the choice: "system", "en", "zh-Hans", "ja", "ko", "de".
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QLocale locale READ locale NOTIFY languageChanged)
    // The picker's entries, in order (roles code and name).
    Q_PROPERTY(LanguageChoiceModel *choices READ choices CONSTANT)

public:
    struct Dependencies {
        // The preferences store (the app's isolation-aware one when null).
        UserDefaults *defaults = nullptr;
        // The user's ordered preferred languages (the platform's list when empty).
        std::function<QStringList()> preferredLanguages;
        // String-table folders, searched in order.
        QStringList tableFolders;
    };

    // The app's one instance, over the isolation-aware preferences store.
    static LanguageManager &shared();
    static LanguageManager *create(QQmlEngine *, QJSEngine *);

    // A separate manager (tests, tools); a given store must outlive it.
    explicit LanguageManager(Dependencies dependencies, QObject *parent = nullptr);

    AppLanguage selectedLanguage() const;
    // Stores the choice and saves it, also when it is already the choice.
    void setSelectedLanguage(AppLanguage language);

    QString language() const { return selectedLanguage().rawValue(); }
    // An unknown raw value leaves the choice as it is.
    void setLanguage(const QString &rawValue);

    // The language texts are shown in: the choice, or for `system` the one the
    // user's preferred languages resolve to (worked out on every use).
    AppLanguage resolvedLanguage() const;
    // The locale texts are formatted in: the platform's for `system`, else
    // the chosen language's.
    QLocale locale() const;
    LanguageChoiceModel *choices() const { return m_choices; }

    // Re-translates `engine` on every change of language, for as long as it lives.
    void attach(QQmlEngine *engine);

    // The text of a key in the effective language; never fails.
    Q_INVOKABLE QString L(const QString &key) const;
    // The text of a key with its placeholders filled from `values`, formatted
    // in `locale()`.
    Q_INVOKABLE QString format(const QString &key, const QVariantList &values) const;
    // An already translated text with its placeholders filled from `values`,
    // formatted in `locale()` (QML: `fill(qsTr(key), values)`).
    Q_INVOKABLE QString fill(const QString &text, const QVariantList &values) const;
    // The app's text of `key` in the user's language, its placeholders filled
    // with `values` (C++ code's shorthand for shared().format).
    static QString text(const QString &key, const QVariantList &values = {});
    // The locale the app's texts are formatted in now.
    static QLocale currentLocale();
    // Runs `slot` in `receiver`'s context after every change of the app's
    // language, while `receiver` lives: what words itself again follows the switch.
    template <typename Receiver, typename Slot>
    static QMetaObject::Connection follow(const Receiver *receiver, Slot slot)
    {
        return QObject::connect(&shared(), &LanguageManager::languageChanged, receiver, std::move(slot));
    }

    static constexpr const char *defaultsKey = "appLanguage";

Q_SIGNALS:
    void languageChanged();

private:
    QStringList preferredLanguages() const;
    UserDefaults &defaults() const;

    UserDefaults *m_defaults;
    std::function<QStringList()> m_preferredLanguages;
    StringTables m_tables;
    // The tables compiled into the app, beneath the given ones.
    StringTables m_shipped;
    std::atomic<int> m_selected;
    LanguageChoiceModel *m_choices = nullptr;
    QList<QPointer<QQmlEngine>> m_engines;
};
