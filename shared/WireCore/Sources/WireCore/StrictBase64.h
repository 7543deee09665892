#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

// Standard base64 (RFC 4648 alphabet) decoded strictly: the length is a
// multiple of four, "=" only as padding at the end, and no character is
// skipped (white space and line breaks included). Absent when the text is not
// exactly that.
std::optional<QByteArray> strictBase64(QStringView text);
