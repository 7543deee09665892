#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

// What came back for one relay request. `isHttp` is false when the reply was
// not an HTTP reply (then `status` is -1).
struct RelayResponse {
    bool isHttp = false;
    int status = -1;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Case-insensitive; the first header of that name, or absent.
    std::optional<QByteArray> header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return std::nullopt;
    }
    bool isSuccess() const { return isHttp && status >= 200 && status <= 299; }
};
