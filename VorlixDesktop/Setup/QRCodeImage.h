#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The app's one QR renderer: the UTF-8 bytes of a text as a QR code at error
// correction level M, each module 10 by 10 pixels, black on white, with no
// margin (the views give it a white frame). None when no code can be made.
namespace QRCodeImage {

inline constexpr int moduleScale = 10;

std::optional<QImage> makeQRCode(const QString &text);

} // namespace QRCodeImage
