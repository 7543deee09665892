#include "MaintenanceCommands.h"

#include "DaemonPaths.h"

#include <Platform/AtomicFileWriter.h>

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace MaintenanceCommands {
namespace {

void out(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

void err(const QString &text)
{
    QTextStream(stderr) << text << Qt::flush;
}

std::optional<nlohmann::json> readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    nlohmann::json value = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QString text(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0600)
{
    return AtomicFileWriter::ensureFolder(QFileInfo(path).absolutePath(), 0700)
        && AtomicFileWriter::write(path, bytes, mode);
}

// Copies `from` beside `to`, then renames it over `to`.
bool replaceFile(const QString &from, const QString &to, QString *why)
{
    if (!QDir().mkpath(QFileInfo(to).absolutePath())) {
        *why = QStringLiteral("No write access to %1").arg(QFileInfo(to).absolutePath());
        return false;
    }
    const QString staged = to + QStringLiteral(".incoming");
    QFile::remove(staged);
    if (!QFile::copy(from, staged)) {
        *why = QStringLiteral("Could not copy %1 to %2").arg(from, staged);
        return false;
    }
    QFile::setPermissions(staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther);
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(to).constData()) != 0) {
        *why = QStringLiteral("No write access to %1").arg(to);
        return false;
    }
    return true;
}

QByteArray sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

QString uninstallFolder() { return DaemonPaths::home() + QStringLiteral("/uninstall"); }
QString planFile(const QString &id) { return uninstallFolder() + QStringLiteral("/plans/") + id + QStringLiteral(".json"); }
QString journalFile(const QString &id) { return uninstallFolder() + QStringLiteral("/journal-") + id + QStringLiteral(".json"); }

nlohmann::json item(const nlohmann::json &entry, const char *reason = nullptr)
{
    nlohmann::json out{{"key", entry.value("key", "")},
                       {"target", entry.value("target", "")},
                       {"locator", entry.value("path", "")},
                       {"title", entry.value("title", "")}};
    out["reason"] = reason ? nlohmann::json(reason) : nlohmann::json(nullptr);
    return out;
}

int dryRun(bool removeLocalData)
{
    const std::optional<nlohmann::json> manifest = readJson(DaemonPaths::home() + QStringLiteral("/install-manifest.json"));
    if (!manifest || !manifest->is_object() || !manifest->value("items", nlohmann::json()).is_array()) {
        err(QStringLiteral("No install manifest in %1: nothing can be proven to be Vorlix's.\n").arg(DaemonPaths::home()));
        return 2;
    }
    nlohmann::json willRemove = nlohmann::json::array();
    nlohmann::json retained = nlohmann::json::array();
    for (const nlohmann::json &entry : (*manifest)["items"]) {
        if (!entry.is_object())
            continue;
        const QString path = text(entry, "path");
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        if (sha256(path) != QByteArray::fromStdString(entry.value("sha256", "")))
            retained.push_back(item(entry, "Modified since it was installed"));
        else if (entry.value("localData", false) && !removeLocalData)
            retained.push_back(item(entry, "Local data is kept"));
        else
            willRemove.push_back(item(entry));
    }
    nlohmann::json plan{{"removeLocalData", removeLocalData},
                        {"willRemove", willRemove},
                        {"retained", retained},
                        {"manualTCC", nlohmann::json::array()},
                        {"notice", "Only the items under willRemove are changed."}};
    const QByteArray body = QByteArray::fromStdString(plan.dump());
    const QString id = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(16));
    plan["planId"] = id.toStdString();
    if (!writeFile(planFile(id), QByteArray::fromStdString(plan.dump()))) {
        err(QStringLiteral("No write access to %1\n").arg(uninstallFolder()));
        return 1;
    }
    out(QByteArray::fromStdString(plan.dump()) + '\n');
    return 0;
}

int execute(const QString &id, bool removeLocalData)
{
    const std::optional<nlohmann::json> plan = readJson(planFile(id));
    if (!plan || !plan->is_object()) {
        err(QStringLiteral("Unknown plan %1. Preview the uninstall first.\n").arg(id));
        return 2;
    }
    if (plan->value("removeLocalData", false) != removeLocalData) {
        err(QStringLiteral("The local-data choice differs from plan %1. Preview the uninstall again.\n").arg(id));
        return 2;
    }
    nlohmann::json journal = readJson(journalFile(id)).value_or(nlohmann::json::object());
    if (!journal.value("removed", nlohmann::json()).is_array())
        journal["removed"] = nlohmann::json::array();
    int stopAfter = -1;
    const QString stopFile = uninstallFolder() + QStringLiteral("/stop-after");
    if (QFile stop(stopFile); stop.open(QIODevice::ReadOnly)) {
        stopAfter = stop.readAll().trimmed().toInt();
        QFile::remove(stopFile);
    }
    const std::optional<nlohmann::json> manifest = readJson(DaemonPaths::home() + QStringLiteral("/install-manifest.json"));
    int removedNow = 0;
    for (const nlohmann::json &entry : (*plan)["willRemove"]) {
        const std::string key = entry.value("key", "");
        if (std::find(journal["removed"].begin(), journal["removed"].end(), key) != journal["removed"].end())
            continue;
        if (removedNow == stopAfter) {
            err(QStringLiteral("Stopped after %1 item(s). Run the same plan again to resume.\n").arg(removedNow));
            return 4;
        }
        const QString path = text(entry, "locator");
        QByteArray expected;
        if (manifest && manifest->is_object())
            for (const nlohmann::json &m : manifest->value("items", nlohmann::json::array()))
                if (m.is_object() && m.value("key", "") == key)
                    expected = QByteArray::fromStdString(m.value("sha256", ""));
        if (QFileInfo::exists(path)) {
            if (sha256(path) != expected) {
                err(QStringLiteral("%1 changed after the preview; stopped safely.\n").arg(path));
                return 3;
            }
            if (!QFile::remove(path)) {
                err(QStringLiteral("No write access to %1\n").arg(path));
                return 1;
            }
        }
        journal["removed"].push_back(key);
        writeFile(journalFile(id), QByteArray::fromStdString(journal.dump()));
        ++removedNow;
    }
    const size_t removed = (*plan)["willRemove"].size();
    const size_t kept = (*plan)["retained"].size();
    nlohmann::json execution{
        {"plan", *plan},
        {"fullyClean", kept == 0},
        {"completion", QStringLiteral("Removed %1 item(s); %2 retained.").arg(removed).arg(kept).toStdString()}};
    out(QByteArray::fromStdString(execution.dump()) + '\n');
    return 0;
}

} // namespace

int update(const QStringList &arguments)
{
    if (!arguments.isEmpty()) {
        err(QStringLiteral("usage: vorlix update\n"));
        return 64;
    }
    const QString home = DaemonPaths::home();
    const std::optional<nlohmann::json> staged = readJson(home + QStringLiteral("/update-staging/release.json"));
    if (!staged || !staged->is_object()) {
        out("Already on the newest build.\n");
        return 0;
    }
    const QString mode = text(*staged, "mode").isEmpty() ? QStringLiteral("install") : text(*staged, "mode");
    const qint64 build = staged->value("build", qint64(0));
    if (mode == QLatin1String("fail")) {
        out("Checking the release (5%)\n");
        QThread::msleep(300);
        err(QStringLiteral("No write access to %1/Applications\n").arg(QDir::homePath()));
        return 1;
    }
    // A line cut in the middle of "…", as a pipe may deliver it.
    out("Downloading Vorlix Desktop \xE2\x80");
    QThread::msleep(50);
    out("\xA6 (10%)\n");
    if (mode == QLatin1String("hang")) {
        for (int i = 0; i < 6000; ++i)
            QThread::msleep(100);
        return 1;
    }
    QString why;
    if (!replaceFile(text(*staged, "app"), QDir::homePath() + QStringLiteral("/Applications/VorlixDesktop.AppImage"), &why)) {
        err(why + QLatin1Char('\n'));
        return 1;
    }
    out("Installing the app (50%)\n");
    if (!replaceFile(text(*staged, "daemon"), DaemonPaths::installedBinary(), &why)) {
        err(why + QLatin1Char('\n'));
        return 1;
    }
    out("Installing the daemon (90%)\n");
    if (mode == QLatin1String("no-marker")) {
        out("Done (100%)\n");
        return 0;
    }
    if (!writeFile(home + QStringLiteral("/update-needs-restart"), QByteArray::number(build) + '\n', 0644)) {
        err(QStringLiteral("No write access to %1\n").arg(home));
        return 1;
    }
    QFile::remove(home + QStringLiteral("/update-staging/release.json"));
    out("Installed build " + QByteArray::number(build) + ". Restart Vorlix Desktop to finish (100%)\n");
    return 0;
}

int uninstall(const QStringList &arguments)
{
    const bool removeLocalData = arguments.endsWith(QStringLiteral("--remove-local-data"));
    const QStringList a = removeLocalData ? arguments.mid(0, arguments.size() - 1) : arguments;
    if (a == QStringList{QStringLiteral("--dry-run"), QStringLiteral("--json")})
        return dryRun(removeLocalData);
    if (a.size() == 4 && a[0] == QLatin1String("--execute") && a[1] == QLatin1String("--confirm")
        && a[3] == QLatin1String("--json"))
        return execute(a[2], removeLocalData);
    err(QStringLiteral("usage: vorlix uninstall --dry-run --json [--remove-local-data]\n"
                       "       vorlix uninstall --execute --confirm PLAN_ID --json [--remove-local-data]\n"));
    return 64;
}

} // namespace MaintenanceCommands
