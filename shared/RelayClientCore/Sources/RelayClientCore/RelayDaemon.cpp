/*
 * Turns the relay's entry for one Mac into a RelayDaemon and back, and answers two questions about
 * it. Reading takes the JSON object out of the given reader and goes over it with a lenient one,
 * so a bad field costs only itself. Absent optional fields are left out when writing, while id,
 * connected and revoked are written every time.
 */
#include "RelayDaemon.h"

#include <nlohmann/json.hpp>

#include <QList>

QString RelayDaemon::displayName() const
{
    // The first character that is neither space nor tab settles it, and the name is returned
    // untrimmed. A name of blanks with id 7 gives "Computer #7".
    if (machineName) {
        for (QChar c : *machineName)
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
                return *machineName;
    }
    return QStringLiteral("Computer #%1").arg(id);
}

bool RelayDaemon::supportsAgentGroupRename() const
{
    if (!daemonVersion)
        return true;
    // Looks at the first three non-empty pieces and drops those that are not whole numbers.
    // "1.1.x" leaves two numbers and "1.1.227-beta" does too, so both count as unreadable and give
    // true.
    const QStringList pieces = daemonVersion->split(QLatin1Char('.'), Qt::SkipEmptyParts);
    QList<qlonglong> numbers;
    for (qsizetype i = 0; i < pieces.size() && i < 3; ++i) {
        bool ok = false;
        const qlonglong n = pieces[i].toLongLong(&ok, 10);
        if (ok)
            numbers.append(n);
    }
    if (numbers.size() < 3)
        return true;
    // Compares piece by piece with 1.1.227: "1.2.0" passes on its second number, "1.0.999" fails
    // on it, and "1.1.226" fails on the last.
    const qlonglong a = numbers[0], b = numbers[1], c = numbers[2];
    if (a >= 2)
        return true;
    if (a <= 0)
        return false;
    if (b >= 2)
        return true;
    if (b <= 0)
        return false;
    return c >= 227;
}

nlohmann::json RelayDaemon::toJson() const
{
    nlohmann::json o = {{"id", id}, {"connected", connected}, {"revoked", revoked}};
    if (machineName)
        o["machineName"] = machineName->toStdString();
    if (lastSeenAt)
        o["lastSeenAt"] = lastSeenAt->toStdString();
    if (pairedAt)
        o["pairedAt"] = pairedAt->toStdString();
    if (daemonVersion)
        o["daemonVersion"] = daemonVersion->toStdString();
    if (capabilities) {
        nlohmann::json caps = nlohmann::json::object();
        for (auto it = capabilities->cbegin(); it != capabilities->cend(); ++it)
            caps[it.key().toStdString()] = it.value();
        o["capabilities"] = std::move(caps);
    }
    return o;
}

std::optional<RelayDaemon> readRelayDaemon(JsonReader &reader)
{
    const nlohmann::json &object = reader.object();
    if (!object.is_object())
        return std::nullopt;
    JsonReader lenient(object, JsonReader::Mode::Lenient);
    RelayDaemon d;
    d.id = lenient.optionalInt("id").value_or(0);
    d.machineName = lenient.optionalString("machineName");
    d.lastSeenAt = lenient.optionalString("lastSeenAt");
    d.pairedAt = lenient.optionalString("pairedAt");
    d.connected = lenient.optionalBool("connected").value_or(false);
    d.revoked = lenient.optionalBool("revoked").value_or(false);
    d.daemonVersion = lenient.optionalString("daemonVersion");
    // Capabilities are taken whole or not at all: {"a": true, "b": 1} leaves the field absent
    // rather than keeping only "a", so a partial map is not mistaken for the full one.
    if (auto it = object.find("capabilities"); it != object.end() && it->is_object()) {
        QMap<QString, bool> caps;
        bool good = true;
        for (const auto &[key, value] : it->items()) {
            if (!value.is_boolean()) {
                good = false;
                break;
            }
            caps.insert(QString::fromStdString(key), value.get<bool>());
        }
        if (good)
            d.capabilities = caps;
    }
    return d;
}
