#pragma once

#include <LiveTerminal/TerminalPageProbe.h>

#include <QStringList>

// A terminal page for the size measurement: its settled flag turns true
// after `pollsBeforeSettled` polls (never when negative), and the measurement
// answers `answer`. Every evaluated script is recorded.
class ScriptedPageProbe : public TerminalPageProbe {
public:
    int pollsBeforeSettled = 0;
    QVariant answer;
    QStringList scripts;

    QCoro::Task<QVariant> evaluate(const TerminalPageCall &call) override
    {
        const QString script = call.expression();
        scripts << script;
        if (script.contains(QLatin1String("__metricsSettledFlag"))) {
            // Negative: never settles; once settled, it stays so.
            if (pollsBeforeSettled < 0)
                co_return QVariant(false);
            if (pollsBeforeSettled == 0)
                co_return QVariant(true);
            --pollsBeforeSettled;
            co_return QVariant(false);
        }
        co_return answer;
    }
};
