#pragma once

#include <LiveTerminal/PageScriptRunner.h>

#include <QJSEngine>
#include <QList>
#include <QStringList>
#include <QVariantList>

// A stand-in terminal page for the queue and delivery tests: a JavaScript
// engine holding the app's real batch runner, where chosen page functions
// record their calls. Scripts are evaluated one turn of the event loop after
// they are run (or when the test answers them, with manual answers on).
class JsPage : public PageScriptRunner {
    Q_OBJECT
public:
    explicit JsPage(QObject *parent = nullptr);

    // Evaluates page script (functions of the page under test).
    void define(const QString &source);
    // Makes window[name] record each call: [name, [arguments...]].
    void record(const QStringList &names);
    QVariantList calls() const;
    QStringList callNames() const;
    void clearCalls();

    // Holds answers until answer() is called.
    void setManualAnswers(bool manual) { m_manual = manual; }
    // Evaluates the oldest held script and reports its value; false when none waits.
    bool answer();
    int waiting() const { return int(m_held.size()); }

    const QStringList &scripts() const { return m_scripts; }
    QJSValue evaluate(const QString &source);

    quint64 run(const QString &script) override;

private:
    struct Held {
        quint64 ticket;
        QString script;
    };
    void finish(const Held &held);

    QJSEngine m_engine;
    QStringList m_scripts;
    QList<Held> m_held;
    quint64 m_next = 1;
    bool m_manual = false;
};
