#include "StorageManager.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/QmlStores.h>

#include <QFileInfo>
#include <QPointer>

namespace {

QString text(const char *key, const QVariantList &values = {})
{
    return LanguageManager::text(QString::fromLatin1(key), values);
}

QString seconds(std::chrono::milliseconds limit)
{
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

} // namespace

StorageManager::StorageManager(Options options, QObject *parent) : QObject(parent), m_options(options) {}

StorageManager *StorageManager::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<StorageManager>(engine);
}

QString StorageManager::toolPath()
{
    return VorlixIdentity::resolveHome() + QStringLiteral("/bin/vorlix");
}

void StorageManager::startScan()
{
    if (m_loadState == LoadState::Loading || m_busy)
        return;
    m_scanStartedAt = QDateTime::currentDateTimeUtc();
    m_scanCurrentItem.reset();
    m_scanCompleted.clear();
    setLoad(LoadState::Loading);
    Q_EMIT scanProgressChanged();
    scan();
}

void StorageManager::clearCache()
{
    if (m_clearState == ClearState::Running || m_busy)
        return;
    setClear(ClearState::Running, ClearKind::Cache);
    clean(ClearKind::Cache, {QStringLiteral("clean")});
}

void StorageManager::deepClean()
{
    if (m_clearState == ClearState::Running || m_busy)
        return;
    setClear(ClearState::Running, ClearKind::Deep);
    clean(ClearKind::Deep, {QStringLiteral("clean"), QStringLiteral("--deep"), QStringLiteral("--yes")});
}

void StorageManager::dismissResult()
{
    if (m_clearState == ClearState::Done || m_clearState == ClearState::Failed)
        setClear(ClearState::Idle, m_clearKind);
}

QCoro::Task<> StorageManager::scan()
{
    QPointer<StorageManager> self(this);
    setBusy(true);
    co_await refresh();
    if (self)
        setBusy(false);
}

QCoro::Task<> StorageManager::refresh()
{
    QPointer<StorageManager> self(this);
    const QString tool = toolPath();
    if (!QFileInfo::exists(tool)) {
        setLoad(LoadState::Failed, text("storage.error.no_tool", {tool}));
        clearScanProgress();
        co_return;
    }
    StorageScanReader reader;
    auto *run = new StorageToolRun(tool, {QStringLiteral("clean"), QStringLiteral("--json"), QStringLiteral("--progress")},
                                   {m_options.scanLimit, m_options.scanLimit}, this);
    connect(run, &StorageToolRun::lineRead, this, [this, &reader](const QString &line) { handleScanLine(line, reader); });
    const StorageToolRun::Result result = co_await run->run();
    if (!self)
        co_return;
    run->disconnect(this);
    run->deleteLater();
    if (result.timedOut()) {
        setLoad(LoadState::Failed, text("storage.error.timed_out", {seconds(m_options.scanLimit)}));
    } else if (result.exitCode != 0) {
        setLoad(LoadState::Failed, StorageScanReader::firstLine(result.standardError)
                                       .value_or(StorageScanReader::firstLine(result.standardOutput)
                                                     .value_or(text("storage.error.scan_failed"))));
    } else {
        std::optional<StorageBreakdown> breakdown = reader.breakdown();
        if (!breakdown)
            breakdown = StorageScanReader::finalBreakdown(result.standardOutput);
        if (breakdown) {
            m_lastScanCompletedAt = QDateTime::currentDateTimeUtc();
            setLoad(LoadState::Loaded, {}, breakdown);
            Q_EMIT lastScanCompletedAtChanged();
        } else {
            setLoad(LoadState::Failed, text("storage.error.unparsed"));
        }
    }
    clearScanProgress();
}

QCoro::Task<> StorageManager::clean(ClearKind kind, QStringList arguments)
{
    QPointer<StorageManager> self(this);
    // An isolated instance keeps its hands off: the deep clean deletes for good.
    if (!DesktopIsolation::permitsDaemonCommand(arguments)) {
        setClear(ClearState::Failed, kind, text("storage.error.deep_clean_isolated"));
        co_return;
    }
    setBusy(true);
    auto *run = new StorageToolRun(toolPath(), arguments, {m_options.cleanIdleLimit, m_options.cleanCeiling}, this);
    const StorageToolRun::Result result = co_await run->run();
    if (!self)
        co_return;
    run->deleteLater();
    if (result.exitCode == 0 && !result.timedOut()) {
        setClear(ClearState::Done, kind,
                 StorageScanReader::freedSummary(result.standardOutput).value_or(text("storage.clean.done")));
        // Measured again without the progress view: the breakdown stays on screen.
        co_await refresh();
        if (self)
            setBusy(false);
        co_return;
    }
    QString message;
    if (result.endedBy == StorageToolRun::Limit::Idle)
        message = text("storage.error.clean_stalled", {seconds(m_options.cleanIdleLimit)});
    else if (result.endedBy == StorageToolRun::Limit::Total)
        message = text("storage.error.clean_ceiling",
                       {QString::number(std::chrono::duration_cast<std::chrono::minutes>(m_options.cleanCeiling).count())});
    else
        message = StorageScanReader::firstLine(result.standardError)
                      .value_or(StorageScanReader::firstLine(result.standardOutput).value_or(text("storage.error.clean_failed")));
    setClear(ClearState::Failed, kind, message);
    setBusy(false);
}

void StorageManager::handleScanLine(const QString &line, StorageScanReader &reader)
{
    // Lines of the quiet scan after a clean-up are not progress.
    if (m_loadState != LoadState::Loading)
        return;
    const StorageScanReader::Event event = reader.read(line);
    switch (event.kind) {
    case StorageScanReader::Event::Kind::Scanning:
        m_scanCurrentItem = event.name;
        Q_EMIT scanProgressChanged();
        break;
    case StorageScanReader::Event::Kind::Category: {
        const bool known = std::any_of(m_scanCompleted.cbegin(), m_scanCompleted.cend(),
                                       [&](const ScannedCategory &c) { return c.name == *event.name; });
        if (!known) {
            m_scanCompleted << ScannedCategory{*event.name, event.bytes};
            Q_EMIT scanProgressChanged();
        }
        break;
    }
    case StorageScanReader::Event::Kind::Done:
        m_scanCurrentItem.reset();
        Q_EMIT scanProgressChanged();
        break;
    case StorageScanReader::Event::Kind::Breakdown:
    case StorageScanReader::Event::Kind::None:
        break;
    }
}

void StorageManager::clearScanProgress()
{
    m_scanStartedAt = QDateTime();
    m_scanCurrentItem.reset();
    m_scanCompleted.clear();
    Q_EMIT scanProgressChanged();
}

void StorageManager::setLoad(LoadState state, const QString &failure, std::optional<StorageBreakdown> breakdown)
{
    if (state == m_loadState && failure == m_loadFailure && breakdown == m_breakdown)
        return;
    m_loadState = state;
    m_loadFailure = failure;
    m_breakdown = std::move(breakdown);
    Q_EMIT loadStateChanged();
}

void StorageManager::setClear(ClearState state, ClearKind kind, const QString &message)
{
    if (state == m_clearState && kind == m_clearKind && message == m_clearMessage)
        return;
    m_clearState = state;
    m_clearKind = kind;
    m_clearMessage = message;
    Q_EMIT clearStateChanged();
}

void StorageManager::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}
