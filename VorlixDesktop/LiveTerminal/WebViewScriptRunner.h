#pragma once

#include "PageScriptRunner.h"

#include <QQmlEngine>
#include <QSet>

// The runner of a terminal web view: each script goes to the view as
// `runRequested`, and the view reports the value back through `complete`.
// When the page is gone, `abandonAll` answers every open evaluation with no
// value, so nobody waits for a page that will never answer.
class WebViewScriptRunner : public PageScriptRunner {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a TerminalPageHost")
public:
    using PageScriptRunner::PageScriptRunner;

    quint64 run(const QString &script) override;
    Q_INVOKABLE void complete(quint64 ticket, const QVariant &result);
    void abandonAll();

    qsizetype openCount() const { return m_open.size(); }

Q_SIGNALS:
    void runRequested(quint64 ticket, const QString &script);

private:
    quint64 m_next = 1;
    QSet<quint64> m_open;
};
