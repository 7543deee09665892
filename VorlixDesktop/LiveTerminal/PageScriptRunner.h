#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <chrono>
#include <optional>

// Runs script in the terminal page and reports each result: the web view's
// runner (WebViewScriptRunner) hands the script to the view's JavaScript
// evaluation; tests use a recording stand-in. Main thread only.
class PageScriptRunner : public QObject {
    Q_OBJECT
public:
    explicit PageScriptRunner(QObject *parent = nullptr);

    // Starts one evaluation. Its value (invalid when the script threw or the
    // page went away) arrives later through `finished` with the returned ticket.
    virtual quint64 run(const QString &script) = 0;

    // Runs `script` and waits for its value: invalid when the script threw,
    // the page went away or no answer came within `timeout`.
    QCoro::Task<QVariant> evaluate(QString script, std::chrono::milliseconds timeout);

Q_SIGNALS:
    void finished(quint64 ticket, const QVariant &result);

private:
    // The evaluations under way, with their answer once it came.
    QHash<quint64, std::optional<QVariant>> m_answers;
};
