#pragma once

#include <QImage>
#include <QList>
#include <QString>

class ImageAttachmentController;
class TerminalViewerModel;

// Images pasted into the live terminal of a pane of another machine: one
// transfer on the viewer model ("image.png", or the count and " images"), the
// images join the pane's pending images (up to the controller's limit), and
// they are sent through the machine's relay source; the transfer ends
// attached, or failed with the reason.
namespace RemoteImagePaste {

QString transferName(qsizetype imageCount);
// Starts the transfer and the send; returns at once.
void deliver(TerminalViewerModel &model, ImageAttachmentController &images, const QList<QImage> &pasted);

} // namespace RemoteImagePaste
