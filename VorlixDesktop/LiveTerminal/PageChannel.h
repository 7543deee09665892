#pragma once

#include "TerminalPageCall.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

// Where the page-script queue sends its batches: into the page as script
// (ScriptPageChannel) or over the page's own stream (TerminalPageStream).
// Batches reach the page in the order they are sent, each as a whole, and the
// page runs them call by call. Each batch is answered once, with the page's
// report ({backlog, failed, error}) or an empty map when no report can come,
// unless it is reported `lost`: sent, but the way to the page closed before
// the page said it had them, so they may never have run. Main thread only.
class PageChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual quint64 send(const QList<TerminalPageCall> &calls) = 0;

Q_SIGNALS:
    void answered(quint64 ticket, const QVariantMap &report);
    void lost(const QList<quint64> &tickets);
};
