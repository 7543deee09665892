#pragma once

#include "PageScriptRunner.h"

#include <QQmlEngine>
#include <QSet>

// The runner of a terminal web view: each script (an expression) goes to the
// view as `runRequested`, written so that the page posts its value on the
// "termHost" bridge as a "scriptAnswer" with the ticket, which comes back
// through `complete`. The view runs it without a result callback: a callback
// is answered through the view's QML engine, which a view kept past its QML
// context (a pane switched away mid-answer) no longer has. When the page is
// gone, `abandonAll` answers every open evaluation with no value, so nobody
// waits for a page that will never answer.
class WebViewScriptRunner : public PageScriptRunner {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a TerminalPageHost")
public:
    using PageScriptRunner::PageScriptRunner;

    quint64 run(const QString &script) override;
    void complete(quint64 ticket, const QVariant &result);
    void abandonAll();

    qsizetype openCount() const { return m_open.size(); }

    // `expression` wrapped to post its value (null when it threw, or when the
    // value is not JSON) as the answer to `ticket`.
    static QString answeringScript(quint64 ticket, const QString &expression);

Q_SIGNALS:
    void runRequested(quint64 ticket, const QString &script);

private:
    quint64 m_next = 1;
    QSet<quint64> m_open;
};
