/*
 * Identifies a captured exception by rethrowing it inside a try block and letting the typed catch
 * clauses choose the answer; the exception itself never travels on to the caller.
 */
#include "CrewErrorText.h"

#include <ControlPlaneCore/ControlPlaneError.h>
#include <ControlPlaneCore/ControlSocketError.h>
#include <ControlPlaneCore/DaemonUnavailable.h>
#include <RelayClientCore/RelayDecodingError.h>
#include <RelayClientCore/RelayError.h>

namespace CrewErrorText {

QString describe(std::exception_ptr error)
{
    try {
        // The pointer must hold an exception, because rethrowing a null one is undefined
        // behaviour.
        std::rethrow_exception(error);
    } catch (const RelayError &e) {
        return e.message();
    } catch (const ControlPlaneError &e) {
        return e.description();
    } catch (const DaemonUnavailable &e) {
        return e.description();
    } catch (const ControlSocketError &e) {
        return e.description();
    } catch (const RelayDecodingError &e) {
        // The first matching clause wins, so the specific types have to stay above std::exception.
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

bool isRelayError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RelayError &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace CrewErrorText
