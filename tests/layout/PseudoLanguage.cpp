/*
 * Turns English texts into accented, longer ones and installs a table of them beside the running
 * program. One regular expression decides what changes: runs of Latin letters grow, while its
 * other matches and the text between matches are copied. The installer makes the bundle folder and
 * its picture first and writes the table last, so a false return can leave the first two behind.
 */
#include "PseudoLanguage.h"

#include <Foundation/AppResourceBundle.h>
#include <Foundation/StringTables.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace PseudoLanguage {

namespace {

QChar accented(QChar c)
{
    // The two strings pair up by position, so a letter added to one needs its partner at the same
    // index in the other.
    static const QString plain = QStringLiteral("aeiouycnszAEIOUYCNSZ");
    static const QString marked = QStringLiteral("áéîõüýçñšžÁÉÎÕÜÝÇÑŠŽ");
    const qsizetype at = plain.indexOf(c);
    return at < 0 ? c : marked.at(at);
}

// A word, lengthened by 40 % (rounded up) with its last letter's accented form.
QString lengthened(const QString &word)
{
    QString out;
    for (const QChar c : word)
        out += accented(c);
    // Adding 9 makes the integer division round up: 4 letters give 25 / 10 = 2 more, so "open"
    // becomes "õpéñññ". The word must not be empty, as back() reads its last letter.
    const qsizetype extra = (word.size() * 4 + 9) / 10;
    return out + QString(extra, accented(word.back()));
}

} // namespace

QString of(const QString &english)
{
    // Placeholders, entities and tags stay as they are; words between them grow.
    static const QRegularExpression kept(QStringLiteral(R"(%(\d+\$)?[@dsfilu]|%%|\{[^}]*\}|<[^>]*>|&[a-z]+;|[A-Za-z]+)"));
    QString out;
    qsizetype from = 0;
    for (auto it = kept.globalMatch(english); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += english.mid(from, m.capturedStart() - from);
        const QString token = m.captured();
        // Only the word alternative can start with a letter, so the first character tells words
        // from placeholders, entities and tags.
        out += token.front().isLetter() ? lengthened(token) : token;
        from = m.capturedEnd();
    }
    return out + english.mid(from);
}

bool installOverEnglish(QString *why)
{
    const QString bundle = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(AppResourceBundle::bundleName);
    // A transparent 1×1 PNG, written as bytes: encoding one loads Qt's image plugins, whose first
    // translated text builds the text lookup before this bundle is there to be found.
    static const char kPixel[] = "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00"
                                 "\x1f\x15\xc4\x89\x00\x00\x00\x0bIDAT\x78\x9c\x63\x60\x00\x02\x00\x00\x05\x00\x01"
                                 "\x7a\x5e\xab\x3f\x00\x00\x00\x00IEND\xae\x42\x60\x82";
    QFile pixel(bundle + QStringLiteral("/StatusBarCloud.png"));
    // mkpath runs first because the picture needs its folder. The array's size is used since the
    // bytes contain zeros, less one for the closing null.
    if (!QDir().mkpath(bundle + QStringLiteral("/strings")) || !pixel.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || pixel.write(kPixel, sizeof kPixel - 1) != qint64(sizeof kPixel - 1)) {
        *why = QStringLiteral("the bundle beside the program could not be made: ") + bundle;
        return false;
    }
    QJsonObject table;
    for (const QString &folder : StringTables::resourceFolders()) {
        QFile file(folder + QStringLiteral("/en.json"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject english = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = english.begin(); it != english.end(); ++it) {
            // The first folder holding a key wins; later ones only add keys still absent.
            if (!table.contains(it.key()))
                table.insert(it.key(), of(it.value().toString()));
        }
    }
    QFile out(bundle + QStringLiteral("/strings/en.json"));
    // The empty check comes before the open, so finding no texts leaves an existing table
    // untruncated.
    if (table.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(QJsonDocument(table).toJson()) <= 0) {
        *why = QStringLiteral("the pseudo table could not be written to ") + out.fileName();
        return false;
    }
    return true;
}

} // namespace PseudoLanguage
