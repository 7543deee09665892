#include "RequestFrame.h"

#include "ControlPlaneError.h"

#include <nlohmann/json.hpp>

#include <QUuid>

QString RequestFrame::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QByteArray RequestFrame::encode() const
{
    nlohmann::json args_ = nlohmann::json::object();
    for (const auto &[key, value] : args)
        args_[key.toStdString()] = value.toJson();
    nlohmann::json frame = nlohmann::json::object();
    frame["id"] = id.toStdString();
    frame["zav"] = zav.toStdString();
    frame["args"] = std::move(args_);
    if (token)
        frame["token"] = token->toStdString();
    try {
        const std::string text = frame.dump();
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const nlohmann::json::exception &) {
        throw ControlPlaneError::protocolError(QStringLiteral("request frame not UTF-8 encodable"));
    }
}

QByteArray RequestFrame::cancelLine(const QString &id)
{
    return QByteArrayLiteral("{\"id\":\"") + id.toUtf8() + QByteArrayLiteral("\",\"zav\":\"cancel\"}");
}
