#pragma once

#include "CancellationToken.h"
#include "ImageAttachment.h"
#include "ImageSendResult.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

// Delivers images with text to a pane, wherever the pane lives: the
// control-plane client for a pane of this machine, the relay pane source for a
// pane of another. A result with ok false is a refused delivery; a thrown
// error is a failed one.
class ImageSending {
public:
    virtual ~ImageSending() = default;
    virtual QCoro::Task<ImageSendResult> sendImage(QString paneId, QList<ImageAttachment> images, QString text,
                                                   CancellationToken cancel = {}) = 0;
};
