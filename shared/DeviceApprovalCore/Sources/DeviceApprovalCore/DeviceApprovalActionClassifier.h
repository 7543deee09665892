#pragma once

#include "DeviceApprovalActionResult.h"

namespace DeviceApprovalActionClassifier {
// 2xx: succeeded; 409: already handled elsewhere; anything else: failed.
DeviceApprovalActionResult classify(int httpStatus, const QString &message);
}
