#pragma once

// Helpers shared by the control-plane tests (header only; not a test itself).

#include "support/AsyncWait.h"
#include "support/ScriptedControlPeer.h"
#include "support/TempHome.h"

#include <ControlPlaneCore/ControlPlaneError.h>
#include <ControlPlaneCore/ControlSocketError.h>
#include <ControlPlaneCore/DaemonUnavailable.h>
#include <ControlPlaneCore/JSONValue.h>
#include <ControlPlaneCore/OperationCancelled.h>

#include <QCoro/QCoroTask>

#include <QString>

#include <chrono>
#include <exception>

namespace ControlPlaneTest {

// "DaemonUnavailable: <reason>", "ControlPlaneError: <description>", ...
inline QString describe(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const DaemonUnavailable &e) {
        return QStringLiteral("DaemonUnavailable: ") + e.reason();
    } catch (const ControlPlaneError &e) {
        return QStringLiteral("ControlPlaneError: ") + e.description();
    } catch (const ControlSocketError &e) {
        return QStringLiteral("ControlSocketError: ") + e.description();
    } catch (const OperationCancelled &) {
        return QStringLiteral("cancelled");
    } catch (const JSONEncodingError &e) {
        return QStringLiteral("JSONEncodingError: ") + QString::fromUtf8(e.what());
    } catch (const AsyncWait::TimedOut &) {
        return QStringLiteral("test wait timed out");
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
}

// Runs the task to its end; returns the description of its failure.
template <typename T>
QString failureOf(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    try {
        AsyncWait::wait(std::move(task), timeout);
    } catch (...) {
        return describe(std::current_exception());
    }
    return QStringLiteral("no error");
}

inline QString socketPath(const QString &name = QStringLiteral("c.sock"))
{
    return TempHome::current()->path(name);
}

}  // namespace ControlPlaneTest
