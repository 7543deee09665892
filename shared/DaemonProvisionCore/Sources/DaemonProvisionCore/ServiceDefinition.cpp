/*
 * Decides whether a systemd user unit describes exactly the service the app expects for one binary
 * and one home folder. The file check reads the unit under a size limit, insists on valid UTF-8
 * and passes the text on. The text check turns it into an ordered list of assignments, then walks
 * that list once, splitting values into words with unitWords() and gathering command, restart
 * policy, environment and install target. Whatever cannot be parsed with certainty counts as no
 * match, except a WantedBy value, which is then just ignored.
 */
#include "ServiceDefinition.h"

#include <Platform/OutsideFileReader.h>

#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace DaemonProvision {

namespace {

constexpr qint64 maxUnitFileSize = 64 * 1024;

struct Assignment {
    QString section;
    QString key;
    QString value;
};

// Keeps file order and repeated keys, because a later assignment can reset or override an earlier
// one. One malformed line rejects the whole unit.
std::optional<QList<Assignment>> parseUnit(const QString &text)
{
    QList<Assignment> out;
    QString section;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return std::nullopt;
            section = line.mid(1, line.size() - 2);
            continue;
        }
        if (line.endsWith(QLatin1Char('\\')))
            return std::nullopt;  // continuation lines are never written by the tool
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // indexOf() gives -1 without an equals sign and 0 for an empty key; both are rejected, as
        // is an assignment before the first section header.
        if (eq <= 0 || section.isEmpty())
            return std::nullopt;
        // Only the first equals sign splits the line, so Environment="A=b" keeps "A=b", quotes
        // included, as its value.
        out.append({section, line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

} // namespace

std::optional<QStringList> unitWords(const QString &value, bool isCommand)
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (quote.isNull() && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the quote check, so an empty pair of quotes still yields an empty word.
        inWord = true;
        if (quote.isNull() && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
            quote = c;
            continue;
        }
        if (!quote.isNull() && c == quote) {
            quote = QChar();
            continue;
        }
        // Consuming the next character here keeps an escaped quote from opening or closing a
        // quoted part. A backslash at the very end has nothing to escape and is kept as it is.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            word += next == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                : next == QLatin1Char('t')   ? QChar(QLatin1Char('\t'))
                                             : next;
            continue;
        }
        if (c == QLatin1Char('%')) {
            if (i + 1 < value.size() && value.at(i + 1) == QLatin1Char('%')) {
                word += c;
                ++i;
                continue;
            }
            return std::nullopt;  // other specifiers expand to something else
        }
        // systemd expands variables in command lines but not in Environment=, so "$$" stands for
        // one "$" only when isCommand is set.
        if (isCommand && c == QLatin1Char('$') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('$')) {
            word += c;
            ++i;
            continue;
        }
        word += c;
    }
    if (!quote.isNull())
        return std::nullopt;
    if (inWord)
        words.append(word);
    return words;
}

bool unitTextMatchesInstall(const QString &unitText, const QString &binaryPath, const QString &vorlixHome)
{
    const auto assignments = parseUnit(unitText);
    if (!assignments)
        return false;
    std::optional<QStringList> command;
    std::optional<QString> restart;
    bool wantedByDefault = false;
    QHash<QString, QString> environment;
    for (const Assignment &a : *assignments) {
        if (a.section == QLatin1String("Service") && a.key == QLatin1String("ExecStart")) {
            if (a.value.isEmpty()) {
                // An empty ExecStart= clears the commands before it, as in systemd, so one further
                // command may follow.
                command.reset();
                continue;
            }
            if (command)
                return false;  // more than one command
            command = unitWords(a.value, true);
            if (!command)
                return false;
        } else if (a.section == QLatin1String("Service") && a.key == QLatin1String("Restart")) {
            restart = a.value;
        } else if (a.section == QLatin1String("Service") && a.key == QLatin1String("Environment")) {
            const auto words = unitWords(a.value, false);
            if (!words)
                return false;
            for (const QString &w : *words) {
                const qsizetype eq = w.indexOf(QLatin1Char('='));
                // A later value for the same variable replaces the earlier one; words without a
                // name before the equals sign are skipped.
                if (eq > 0)
                    environment.insert(w.left(eq), w.mid(eq + 1));
            }
        } else if (a.section == QLatin1String("Install") && a.key == QLatin1String("WantedBy")) {
            const auto words = unitWords(a.value, false);
            if (words && words->contains(QStringLiteral("default.target")))
                wantedByDefault = true;
        }
    }
    // The whole word list must be equal, so one extra argument or another binary path fails the
    // match.
    if (!command || *command != QStringList{binaryPath, QStringLiteral("daemon"), QStringLiteral("start")})
        return false;
    if (!wantedByDefault)
        return false;
    // A unit without Restart= leaves the optional empty, which also compares as different.
    if (restart != QStringLiteral("always"))
        return false;
    // Presence is tested first because value() returns an empty string for a missing variable,
    // which would equal an empty vorlixHome.
    if (!environment.contains(QStringLiteral("VORLIX_HOME"))
        || environment.value(QStringLiteral("VORLIX_HOME")) != vorlixHome)
        return false;
    return environment.contains(QStringLiteral("MOSSY_LANTERN_HOME"))
        && environment.value(QStringLiteral("MOSSY_LANTERN_HOME")) == vorlixHome;
}

bool plistMatchesInstall(const QString &path, const QString &binaryPath, const QString &vorlixHome)
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(path, maxUnitFileSize);
    if (!read.ok())
        return false;
    const QByteArray &bytes = read.bytes;
    if (bytes.isEmpty())
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // The bytes are decoded when the result is converted to the QString above, so the error flag
    // can only be read after that.
    if (decoder.hasError())
        return false;
    return unitTextMatchesInstall(text, binaryPath, vorlixHome);
}

} // namespace DaemonProvision
