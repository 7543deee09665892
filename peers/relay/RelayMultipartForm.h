#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// A multipart/form-data body as the relay peer reads it: the boundary from the
// content type, then each part's name, file name, content type and exact bytes.
// Strict: anything that is not well formed (a missing boundary line, a part
// without its blank line, no closing boundary) reads as none.
namespace RelayMultipartForm {

struct Part {
    QByteArray name;
    std::optional<QByteArray> fileName;
    std::optional<QByteArray> contentType;
    QByteArray data;
};

std::optional<QByteArray> boundaryOf(const QByteArray &contentType);
std::optional<QList<Part>> parse(const QByteArray &contentType, const QByteArray &body);

} // namespace RelayMultipartForm
