// The areas' string tables are merged into one lookup: a key the routing
// tables share with another area must say the same there in each language,
// or one area's page shows the other's text (the agent team page once read
// "Agents" for its title).

#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

class RoutingStringTablesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sharedKeysSayTheSame_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "de", "ja", "ko", "zh-Hans"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void sharedKeysSayTheSame()
    {
        QFETCH(QString, language);
        const QDir areas(qEnvironmentVariable("VORLIX_SOURCE_DIR") + QStringLiteral("/VorlixDesktop"));
        const auto table = [&](const QString &area) {
            QFile file(areas.filePath(area + QStringLiteral("/strings/") + language + QStringLiteral(".json")));
            return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
        };
        const QJsonObject routing = table(QStringLiteral("Routing"));
        QVERIFY(!routing.isEmpty());
        QStringList clashes;
        for (const QString &area : areas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (area == QLatin1String("Routing"))
                continue;
            const QJsonObject other = table(area);
            for (auto it = routing.begin(); it != routing.end(); ++it)
                if (other.contains(it.key()) && other.value(it.key()) != it.value())
                    clashes << area + QLatin1Char(' ') + it.key();
        }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    }
};

VORLIX_TEST_MAIN_CORE(RoutingStringTablesTest)
#include "RoutingStringTablesTest.moc"
