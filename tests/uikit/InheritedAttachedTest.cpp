#include "support/TestMain.h"

#include <UiKit/InheritedAttached.h>
#include <UiKit/ThemeManager.h>
#include <UiKit/VovevPalette.h>
#include <UiKit/VovevTheme.h>

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <memory>

// An inherited value of its own kind that counts how often it resolves, over
// the same machinery the kit's attached objects use.
class CountedInherited : public InheritedAttached {
    Q_OBJECT
public:
    explicit CountedInherited(QObject *owner) : InheritedAttached(owner)
    {
        registerKind(&staticMetaObject);
        resolve();
    }

    static CountedInherited *on(QObject *owner)
    {
        static QHash<QObject *, QPointer<CountedInherited>> made;
        if (!made.value(owner))
            made.insert(owner, new CountedInherited(owner));
        return made.value(owner);
    }

    void setValue(int value)
    {
        m_explicit = value;
        invalidateFromHere();
    }
    int resolved() const { return m_resolved; }

    static inline int resolutions = 0;

protected:
    void resolve() override
    {
        ++resolutions;
        int found = m_explicit;
        if (!found) {
            walkAncestors([&](InheritedAttached *same, QObject *) {
                if (auto *counted = static_cast<CountedInherited *>(same))
                    found = counted->m_explicit;
                return found != 0;
            });
        }
        m_resolved = found;
    }

private:
    int m_explicit = 0;
    int m_resolved = 0;
};

namespace {

// The theme of an item, as QML makes it: one per item.
VovevThemeAttached *theme(QObject *owner)
{
    static QHash<QObject *, QPointer<VovevThemeAttached>> made;
    if (!made.value(owner))
        made.insert(owner, VovevTheme::qmlAttachedProperties(owner));
    return made.value(owner);
}

} // namespace

// Values that flow down the item tree: what each item resolves to, and how
// much work a page-sized tree costs as it is made, shown in a window and
// taken down again.
class InheritedAttachedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageOpensAndClosesInWorkLinearInItsSize();
    void themeFlowsFromTheNearestThemedItem();
};

// 50 columns of 10 nested items under one page root: 501 items, depth 11.
void InheritedAttachedTest::pageOpensAndClosesInWorkLinearInItsSize()
{
    constexpr int columns = 50;
    constexpr int depth = 10;
    QQuickWindow window;
    CountedInherited::on(window.contentItem())->setValue(1);

    auto page = std::make_unique<QQuickItem>();
    QList<QQuickItem *> leaves;
    CountedInherited::resolutions = 0;
    CountedInherited::on(page.get());
    for (int c = 0; c < columns; ++c) {
        QQuickItem *parent = page.get();
        for (int d = 0; d < depth; ++d) {
            auto *item = new QQuickItem(parent);
            CountedInherited::on(item);
            parent = item;
        }
        leaves << parent;
    }
    const int items = 1 + columns * depth;
    QCOMPARE(CountedInherited::resolutions, items);
    QCOMPARE(CountedInherited::on(leaves.first())->resolved(), 0);

    // Shown: every item now reads the window's value, each resolving about once.
    CountedInherited::resolutions = 0;
    page->setParentItem(window.contentItem());
    QCOMPARE(CountedInherited::on(leaves.first())->resolved(), 1);
    QCOMPARE(CountedInherited::on(leaves.last())->resolved(), 1);
    QVERIFY2(CountedInherited::resolutions <= 2 * items, qPrintable(QString::number(CountedInherited::resolutions)));

    // A value set in the middle reaches the items below it, and only those.
    CountedInherited::resolutions = 0;
    QQuickItem *middle = leaves.first()->parentItem()->parentItem();
    CountedInherited::on(middle)->setValue(2);
    QCOMPARE(CountedInherited::on(leaves.first())->resolved(), 2);
    QCOMPARE(CountedInherited::on(leaves.last())->resolved(), 1);
    QVERIFY2(CountedInherited::resolutions <= 2 * depth, qPrintable(QString::number(CountedInherited::resolutions)));

    // Taken down: out of every window nothing is drawn, and nothing re-resolves.
    CountedInherited::resolutions = 0;
    page->setParentItem(nullptr);
    QCOMPARE(CountedInherited::resolutions, 0);

    // Shown again, in another window: each item reads that window's value,
    // or its own ancestor's, about once per item.
    QQuickWindow other;
    CountedInherited::on(other.contentItem())->setValue(3);
    CountedInherited::resolutions = 0;
    page->setParentItem(other.contentItem());
    QCOMPARE(CountedInherited::on(leaves.first())->resolved(), 2);
    QCOMPARE(CountedInherited::on(leaves.last())->resolved(), 3);
    QCOMPARE(CountedInherited::on(page.get())->resolved(), 3);
    QVERIFY2(CountedInherited::resolutions <= 2 * items, qPrintable(QString::number(CountedInherited::resolutions)));

    // Deleted as a page goes, out of its window and then item by item: no
    // item re-resolves on its way out.
    page->setParentItem(nullptr);
    CountedInherited::resolutions = 0;
    page.reset();
    QCOMPARE(CountedInherited::resolutions, 0);

    // An item deleted while shown re-resolves nothing below it either.
    auto shown = std::make_unique<QQuickItem>();
    QQuickItem *below = shown.get();
    for (int d = 0; d < depth; ++d) {
        below = new QQuickItem(below);
        CountedInherited::on(below);
    }
    shown->setParentItem(window.contentItem());
    QCOMPARE(CountedInherited::on(below)->resolved(), 1);
    CountedInherited::resolutions = 0;
    shown.reset();
    QCOMPARE(CountedInherited::resolutions, 0);
}

// 20 columns of 40 nested themed items: each takes its theme from the nearest
// themed item above, so it watches the items up to there only, and a change
// anywhere above still reaches it, whatever order the items were themed in.
void InheritedAttachedTest::themeFlowsFromTheNearestThemedItem()
{
    constexpr int columns = 20;
    constexpr int depth = 40;
    ThemeManager::shared()->setPreference(AppearancePreference::Light);
    QQuickWindow window;
    auto *page = new QQuickItem(window.contentItem());
    theme(page)->setScheme(VovevThemeAttached::Dark);
    QList<QQuickItem *> middles;
    QList<QQuickItem *> leaves;
    QList<QQuickItem *> made{page};
    for (int c = 0; c < columns; ++c) {
        QQuickItem *parent = page;
        QList<QQuickItem *> column;
        for (int d = 0; d < depth; ++d) {
            parent = new QQuickItem(parent);
            column << parent;
            if (d == depth / 2)
                middles << parent;
        }
        leaves << parent;
        // The last column themed from its leaf up, the others from the top down.
        if (c == columns - 1)
            std::reverse(column.begin(), column.end());
        for (QQuickItem *item : std::as_const(column))
            theme(item);
        made << column;
    }
    int watched = 0;
    for (QQuickItem *item : std::as_const(made))
        watched += theme(item)->watchedAncestors();
    QVERIFY2(watched <= 3 * made.size(), qPrintable(QString::number(watched)));
    QVERIFY(theme(leaves.first())->isDark());
    QVERIFY(theme(leaves.last())->isDark());

    // A token set in the middle of the first column, a light scheme lower down:
    // below that, the token resolves light.
    QQuickItem *belowMiddle = middles.first()->childItems().first();
    QQuickItem *lower = leaves.first()->parentItem()->parentItem();
    theme(middles.first())->setForegroundToken(QStringLiteral("textMuted"));
    theme(lower)->setScheme(VovevThemeAttached::Light);
    const auto muted = [](bool dark) { return VovevPalette::textMuted().resolve(dark); };
    QCOMPARE(theme(belowMiddle)->foreground(), muted(true));
    QCOMPARE(theme(leaves.first())->foreground(), muted(false));
    QCOMPARE(theme(leaves.last())->foreground(), VovevPalette::textPrimary().resolve(true));

    // The page's scheme dropped: the app's reaches every item not set lower,
    // in both columns, and follows the app's changes.
    theme(page)->setScheme(VovevThemeAttached::Inherit);
    QVERIFY(!theme(leaves.last())->isDark());
    ThemeManager::shared()->setPreference(AppearancePreference::Dark);
    QVERIFY(theme(leaves.last())->isDark());
    QVERIFY(theme(middles.last())->isDark());
    QCOMPARE(theme(belowMiddle)->foreground(), muted(true));
    QVERIFY(!theme(leaves.first())->isDark());

    // A column moved under another themed item reads that one.
    auto *other = new QQuickItem(window.contentItem());
    theme(other)->setScheme(VovevThemeAttached::Light);
    page->childItems().last()->setParentItem(other);
    QVERIFY(!theme(leaves.last())->isDark());
    QVERIFY(theme(leaves.at(columns - 2))->isDark());
    ThemeManager::shared()->setPreference(AppearancePreference::Light);
    QVERIFY(!theme(leaves.at(columns - 2))->isDark());
}

VORLIX_TEST_MAIN_GUI(InheritedAttachedTest)
#include "InheritedAttachedTest.moc"
