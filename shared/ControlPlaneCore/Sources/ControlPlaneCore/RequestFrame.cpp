#include "RequestFrame.h"

#include "ControlPlaneError.h"

#include <nlohmann/json.hpp>

#include <QUuid>

namespace {

// A JSON string as nlohmann::json writes it (no ASCII escaping): the quote,
// the backslash and the control characters escaped, every other byte as is.
void appendJsonString(QByteArray &out, const QString &text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.constData() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\b': out.append("\\b", 2); break;
        case '\f': out.append("\\f", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default: {
            const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
            out.append(escaped, 6);
        }
        }
    }
    out.append(utf8.constData() + plainFrom, utf8.size() - plainFrom);
    out.append('"');
}

}  // namespace

QString RequestFrame::newId()
{
    // Hex digits only: upper-casing them needs no case tables.
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (QChar &c : id) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return id;
}

QByteArray RequestFrame::encode() const
{
    // The arguments first: a value with no JSON form fails the frame before
    // anything else is written.
    std::string argsText = "{}";
    if (!args.empty()) {
        nlohmann::json args_ = nlohmann::json::object();
        for (const auto &[key, value] : args)
            args_[key.toStdString()] = value.toJson();
        try {
            argsText = args_.dump();
        } catch (const nlohmann::json::exception &) {
            throw ControlPlaneError::protocolError(QStringLiteral("request frame not UTF-8 encodable"));
        }
    }
    // The members in the order nlohmann::json keeps them (sorted by name),
    // so the line is the same text its dump() gave.
    QByteArray line;
    line.reserve(qsizetype(argsText.size()) + 2 * (id.size() + zav.size() + (token ? token->size() : 0)) + 40);
    line.append("{\"args\":");
    line.append(argsText.data(), qsizetype(argsText.size()));
    line.append(",\"id\":");
    appendJsonString(line, id);
    if (token) {
        line.append(",\"token\":");
        appendJsonString(line, *token);
    }
    line.append(",\"zav\":");
    appendJsonString(line, zav);
    line.append('}');
    return line;
}

QByteArray RequestFrame::cancelLine(const QString &id)
{
    return QByteArrayLiteral("{\"id\":\"") + id.toUtf8() + QByteArrayLiteral("\",\"zav\":\"cancel\"}");
}
