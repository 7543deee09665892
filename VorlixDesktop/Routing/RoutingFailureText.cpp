/*
 * Rethrows a stored exception to choose its wording by type, so `error` must hold one: rethrowing
 * a null pointer is undefined.
 */
#include "RoutingFailureText.h"

#include <Account/RelayErrorPresentation.h>
#include <RelayClientCore/RelayDecodingError.h>
#include <RelayClientCore/RelayError.h>
#include <RelayClientCore/RelayTransportError.h>

namespace RoutingFailureText {

QString from(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RelayError &e) {
        return RelayErrorPresentation::explainedText(e.message());
    } catch (const RelayTransportError &e) {
        return e.text();
    } catch (const RelayDecodingError &e) {
        // The std::exception handler has to stay below the relay types, as it would catch any that
        // derive from it.
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace RoutingFailureText
