/*
 * Evaluates page scripts in a JavaScript engine and reports each value through finished() under
 * the ticket run() returned. Recorded functions push their calls into the script variable __calls,
 * which the C++ side reads back.
 */
#include "JsPage.h"

#include <QFile>
#include <QTimer>

JsPage::JsPage(QObject *parent) : PageScriptRunner(parent)
{
    m_engine.installExtensions(QJSEngine::ConsoleExtension);
    // With window being the global object itself, a function set as window[name] can also be
    // called by its bare name.
    m_engine.globalObject().setProperty(QStringLiteral("window"), m_engine.globalObject());
    m_engine.evaluate(QStringLiteral("var __calls = [];"));
    QFile runner(QStringLiteral(":/Vorlix/LiveTerminal/TermHostBridge.js"));
    if (runner.open(QIODevice::ReadOnly)) {
        const QJSValue result = m_engine.evaluate(QString::fromUtf8(runner.readAll()));
        if (result.isError())
            qWarning() << "batch runner failed to load:" << result.toString();
    } else {
        qWarning() << "batch runner missing from the resources";
    }
}

void JsPage::define(const QString &source)
{
    const QJSValue result = m_engine.evaluate(source);
    if (result.isError())
        qWarning() << "page script failed:" << result.toString();
}

void JsPage::record(const QStringList &names)
{
    for (const QString &name : names) {
        // The name is pasted between quotes unescaped, so it must hold no quote or backslash.
        define(QStringLiteral("window[%1] = function () { __calls.push([%1, Array.prototype.slice.call(arguments)]); };")
                   .arg(QLatin1Char('"') + name + QLatin1Char('"')));
    }
}

QVariantList JsPage::calls() const
{
    return const_cast<QJSEngine &>(m_engine).globalObject().property(QStringLiteral("__calls")).toVariant().toList();
}

QStringList JsPage::callNames() const
{
    QStringList names;
    for (const QVariant &call : calls())
        names << call.toList().value(0).toString();
    return names;
}

void JsPage::clearCalls()
{
    // Recorded functions look up __calls at each call, so they push into the new array.
    m_engine.evaluate(QStringLiteral("__calls = [];"));
}

QJSValue JsPage::evaluate(const QString &source)
{
    return m_engine.evaluate(source);
}

quint64 JsPage::run(const QString &script)
{
    const Held held{m_next++, script};
    m_scripts << script;
    // Even without manual answers the script waits for the event loop, so the caller has its
    // ticket before finished() arrives.
    if (m_manual)
        m_held << held;
    else
        QTimer::singleShot(0, this, [this, held]() { finish(held); });
    return held.ticket;
}

bool JsPage::answer()
{
    if (m_held.isEmpty())
        return false;
    // Taken off the list before it runs, so a nested answer() gets the next script.
    finish(m_held.takeFirst());
    return true;
}

void JsPage::finish(const Held &held)
{
    const QJSValue value = m_engine.evaluate(held.script);
    // A script that throws is still answered, with an invalid QVariant.
    Q_EMIT finished(held.ticket, value.isError() ? QVariant() : value.toVariant());
}
