#pragma once

#include "PageChannel.h"

#include <QPointer>
#include <QSet>

class PageScriptRunner;

// Batches sent as one script each, run by the page's batch runner: the
// terminal bytes as base64 text. The way in while the page's stream is not
// connected.
class ScriptPageChannel : public PageChannel {
    Q_OBJECT
public:
    // The page's batch runner, installed at document creation by the view.
    static constexpr char batchRunnerName[] = "__vorlixRunBatch";

    explicit ScriptPageChannel(PageScriptRunner &runner, QObject *parent = nullptr);

    quint64 send(const QList<TerminalPageCall> &calls) override;

private:
    QPointer<PageScriptRunner> m_runner;
    QSet<quint64> m_open;
};
