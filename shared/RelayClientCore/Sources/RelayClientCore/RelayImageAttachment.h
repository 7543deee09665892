#pragma once

#include <QString>

// An image sent with a task reopen: the file's bytes in standard Base64 and
// the extension that names its format. Sent as given.
struct RelayImageAttachment {
    QString base64;
    QString ext;

    bool operator==(const RelayImageAttachment &) const = default;
};
