#pragma once

#include <UiKit/Tone.h>

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the status panel says about the daemon: the label, the line under it
// and the tone of the status dot, decided from the status poller's flags.
struct StatusDecision {
    Q_GADGET
    QML_VALUE_TYPE(statusDecision)
    // Localisation keys; the detail is empty when there is no detail line.
    Q_PROPERTY(QString label MEMBER labelKey)
    Q_PROPERTY(QString detail MEMBER detailKey)
    // The value the detail's text is formatted with ("" when it takes none).
    Q_PROPERTY(QString detailArgument MEMBER detailArgument)
    Q_PROPERTY(Tone::Value tone MEMBER tone)

public:
    struct Flags {
        bool fresh = false;
        bool running = false;
        bool activelyServing = false;
        bool agentRunning = false;
        bool preflightChecked = false;
        bool paired = false;
        bool hasTmux = false;
        bool hasAgentBinary = false;
        // Why the readiness check could not find out ("" when it could).
        QString preflightProblem;
    };

    QString labelKey;
    QString detailKey;  // empty: no detail line
    Tone::Value tone = Tone::Reconnecting;
    QString detailArgument = {};

    bool operator==(const StatusDecision &) const = default;

    // The first row of the status table whose condition holds.
    static StatusDecision decide(const Flags &flags);
    // Running with the preflight finished, but nothing running or serving:
    // the panel offers the missing tool. Freshness is not looked at.
    static bool isPreflightBlocked(const Flags &flags);
};

Q_DECLARE_METATYPE(StatusDecision)
