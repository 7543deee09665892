#pragma once

#include <QString>

// One image to deliver to a pane: its bytes in standard base64 (no line
// breaks) and its file extension without a dot.
struct ImageAttachment {
    QString base64;
    QString ext;

    bool operator==(const ImageAttachment &) const = default;
};
