/*
 * Presents a storage manager's state as texts, flags and two row lists for the storage tab. The
 * manager's signals all lead to rebuild(), which refills both lists and then emits textsChanged,
 * the notification for the getters. Those getters store nothing: they work out their answer from
 * the manager, the current language and m_now at each call. The manager is held by a guarded
 * pointer and may be absent, so each reader checks it first.
 */
#include "StorageTab.h"

#include "StorageManager.h"
#include "StorageTabRules.h"

#include <Foundation/LanguageManager.h>

namespace {

QLocale locale()
{
    return LanguageManager::currentLocale();
}

} // namespace

StorageTab::StorageTab(QObject *parent)
    : QObject(parent), m_progress(new StorageRowListModel(this)), m_categories(new StorageRowListModel(this))
{
    // The rows store labels and sizes already worded, so a change of language has to build them
    // again.
    LanguageManager::follow(this, &StorageTab::rebuild);
}

void StorageTab::setManager(StorageManager *manager)
{
    if (manager == m_manager)
        return;
    // Without this, the previous manager's signals would go on rebuilding a tab that no longer
    // shows it.
    if (m_manager)
        m_manager->disconnect(this);
    m_manager = manager;
    if (m_manager) {
        // The loop works because these signals share one signature; a signal with parameters would
        // not fit the deduced list type and needs its own connect.
        for (auto signal : {&StorageManager::loadStateChanged, &StorageManager::clearStateChanged,
                            &StorageManager::scanProgressChanged, &StorageManager::lastScanCompletedAtChanged,
                            &StorageManager::busyChanged})
            connect(m_manager, signal, this, &StorageTab::rebuild);
    }
    Q_EMIT managerChanged();
    // Runs for a null manager too, which empties the category rows and sets every progress row
    // back to pending.
    rebuild();
}

void StorageTab::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    m_now = now;
    // Only the elapsed and "ago" texts depend on the time, so the rows are left alone and a tick
    // stays cheap.
    Q_EMIT textsChanged();
}

void StorageTab::shown(bool isPreview)
{
    // Only an idle load state starts a scan, so coming back to the tab with a breakdown loaded
    // does not measure again.
    if (!isPreview && m_manager && m_manager->loadState().isIdle())
        m_manager->startScan();
}

QString StorageTab::cardTitle() const
{
    return StorageTabRules::cardTitle(m_manager ? m_manager->breakdown() : std::nullopt);
}

QString StorageTab::elapsedText() const
{
    // With no manager an invalid start time is passed, which elapsedString words as zero seconds.
    const QString elapsed = StorageTabRules::elapsedString(m_manager ? m_manager->scanStartedAt() : QDateTime(), m_now);
    return LanguageManager::text(QStringLiteral("macos.storage.scanning_elapsed"), {elapsed});
}

QString StorageTab::measuringText() const
{
    if (!m_manager || !m_manager->scanCurrentItem())
        return {};
    return LanguageManager::text(QStringLiteral("macos.storage.measuring"),
                                            {StorageTabRules::scanItemLabel(*m_manager->scanCurrentItem())});
}

QString StorageTab::totalText() const
{
    return m_manager && m_manager->breakdown() ? StorageTabRules::sizeText(m_manager->breakdown()->totalBytes, locale())
                                               : QString();
}

QString StorageTab::scannedAgoText() const
{
    if (!m_manager || !m_manager->lastScanCompletedAt().isValid())
        return {};
    return LanguageManager::text(QStringLiteral("macos.storage.scanned_ago"),
                                            {StorageTabRules::agoString(m_manager->lastScanCompletedAt(), m_now)});
}

bool StorageTab::partial() const
{
    return m_manager && m_manager->breakdown() && m_manager->breakdown()->partial;
}

QString StorageTab::clearCacheSubtitle() const
{
    return m_manager && m_manager->breakdown() ? StorageTabRules::clearCacheSubtitle(*m_manager->breakdown(), locale())
                                               : QString();
}

QString StorageTab::deepCleanSubtitle() const
{
    return m_manager && m_manager->breakdown() ? StorageTabRules::deepCleanSubtitle(*m_manager->breakdown(), locale())
                                               : QString();
}

QString StorageTab::clearCacheMessage() const
{
    return StorageTabRules::clearCacheMessage(m_manager ? m_manager->breakdown() : std::nullopt, locale());
}

QString StorageTab::deepCleanMessage() const
{
    return StorageTabRules::deepCleanMessage(m_manager ? m_manager->breakdown() : std::nullopt, locale());
}

bool StorageTab::anyCleanRunning() const
{
    // True only with a manager present, so the two callers that test this first may use m_manager
    // without a check of their own.
    return m_manager && m_manager->clearState() == StorageManager::ClearState::Running;
}

bool StorageTab::clearCacheRunning() const
{
    return anyCleanRunning() && m_manager->clearKind() == StorageManager::ClearKind::Cache;
}

bool StorageTab::deepCleanRunning() const
{
    return anyCleanRunning() && m_manager->clearKind() == StorageManager::ClearKind::Deep;
}

bool StorageTab::clearCacheEnabled() const
{
    // Needs a breakdown that counts at least one worktree candidate. The busy check also covers a
    // plain scan, during which no clean-up is running yet the manager would start nothing.
    return m_manager && m_manager->breakdown() && m_manager->breakdown()->worktreeCandidates > 0 && !anyCleanRunning()
           && !m_manager->busy();
}

bool StorageTab::deepCleanEnabled() const
{
    // Same conditions as for the cache clear, but counted on the deep candidates, so one button
    // can be enabled while the other is not.
    return m_manager && m_manager->breakdown() && m_manager->breakdown()->deepCandidates > 0 && !anyCleanRunning()
           && !m_manager->busy();
}

bool StorageTab::rescanEnabled() const
{
    return m_manager && !m_manager->busy();
}

void StorageTab::rebuild()
{
    QList<StorageRowListModel::Row> progress;
    QList<StorageRowListModel::Row> categories;
    const QLocale here = locale();
    // Starts from the fixed list of categories, so all of them show from the start and keep their
    // order, whatever order the tool measures them in.
    for (const StorageTabRules::CategoryRow &row : StorageTabRules::progressRows()) {
        // Each row begins as pending, with a dash for its size, and is changed only if the manager
        // knows more.
        StorageRowListModel::Row out{row.key, row.label, row.symbol, QStringLiteral("\u2014"), {}, 0,
                                     StorageRowProgress::Pending, false};
        if (m_manager) {
            const auto &done = m_manager->scanCompleted();
            // Matches by the tool's category name, which must equal the row key. A measured
            // category is looked for first, so it shows as done even if it is still named as the
            // current item.
            const auto found = std::find_if(done.cbegin(), done.cend(),
                                            [&](const StorageManager::ScannedCategory &c) { return c.name == row.key; });
            if (found != done.cend()) {
                out.progress = StorageRowProgress::Done;
                out.sizeText = StorageTabRules::sizeText(found->bytes, here);
            } else if (m_manager->scanCurrentItem() == row.key) {
                out.progress = StorageRowProgress::Current;
            }
        }
        progress << out;
    }
    if (m_manager && m_manager->breakdown()) {
        const StorageBreakdown &b = *m_manager->breakdown();
        for (const StorageTabRules::CategoryRow &row : StorageTabRules::categoryRows(b)) {
            // The reclaimable text stays empty below one byte. The bar's fraction is the row's
            // share of the breakdown's total, and only the "precious" row is muted.
            categories << StorageRowListModel::Row{
                row.key,
                row.label,
                row.symbol,
                StorageTabRules::sizeText(row.bytes, here),
                row.reclaimable >= 1 ? LanguageManager::text(QStringLiteral("macos.storage.reclaimable_format"),
                                                             {StorageTabRules::sizeText(row.reclaimable, here)})
                                     : QString(),
                StorageTabRules::fraction(row.bytes, b.totalBytes),
                StorageRowProgress::Done,
                row.key == QLatin1String("precious")};
        }
    }
    // Both lists are filled before the signal goes out, so a handler of textsChanged finds rows
    // that agree with the texts.
    m_progress->setRows(progress);
    m_categories->setRows(categories);
    Q_EMIT textsChanged();
}
