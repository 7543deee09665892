/*
 * Sorts an HTTP status into one of three results; the message is kept only on failure, so a 409
 * drops both status and text.
 */
#include "DeviceApprovalActionClassifier.h"

namespace DeviceApprovalActionClassifier {

DeviceApprovalActionResult classify(int httpStatus, const QString &message)
{
    if (httpStatus >= 200 && httpStatus <= 299)
        return DeviceApprovalActionResult::succeeded();
    if (httpStatus == 409)
        return DeviceApprovalActionResult::alreadyHandled();
    return DeviceApprovalActionResult::failed(httpStatus, message);
}

} // namespace DeviceApprovalActionClassifier
