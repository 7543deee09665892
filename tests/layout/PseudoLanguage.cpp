#include "PseudoLanguage.h"

#include <Foundation/AppResourceBundle.h>
#include <Foundation/StringTables.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace PseudoLanguage {

namespace {

QChar accented(QChar c)
{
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
        out += token.front().isLetter() ? lengthened(token) : token;
        from = m.capturedEnd();
    }
    return out + english.mid(from);
}

bool installOverEnglish(QString *why)
{
    const QString bundle = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(AppResourceBundle::bundleName);
    if (!QDir().mkpath(bundle + QStringLiteral("/strings"))
        || !QImage(1, 1, QImage::Format_ARGB32).save(bundle + QStringLiteral("/StatusBarCloud.png"))) {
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
            if (!table.contains(it.key()))
                table.insert(it.key(), of(it.value().toString()));
        }
    }
    QFile out(bundle + QStringLiteral("/strings/en.json"));
    if (table.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(QJsonDocument(table).toJson()) <= 0) {
        *why = QStringLiteral("the pseudo table could not be written to ") + out.fileName();
        return false;
    }
    return true;
}

} // namespace PseudoLanguage
