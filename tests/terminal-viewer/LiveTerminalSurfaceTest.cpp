// The Live Terminal surface in the app's own main window, over the reference
// daemon and real tmux: its sidebar lists the daemon's panes grouped as the
// pane model groups them, opens the selected pane's group first, switches
// panes and groups by click, follows a pane picked by keyboard into its
// closed group, marks the panes that wait for the user (their closed group
// too), filters as the user types into the search field; focus requests from
// other pages show the window on the pane, and a return to the surface brings
// back the remembered pane; the stored raw mode (whoever writes it) and the
// sidebar width dragged with the resize handle. Renders the window with real
// panes, light and dark, for review.

#include "support/AgentStubPane.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/QmlRenderer.h"
#include "support/TestWait.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <Panes/PaneListStore.h>
#include <TerminalViewerCore/PaneGrouping.h>
#include <TerminalViewerCore/PaneSidebarRules.h>
#include <UiKit/SharedWallpaper.h>
#include <UiKit/WallpaperPreferences.h>

#include <QQuickItem>
#include <QRegularExpression>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class LiveTerminalSurfaceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // Kept from one row of a table to the next (after a failing row the next one starts afresh).
    bool m_keepApp = false;
    QStringList m_panes;

    TerminalViewerWindowStore &surface() { return m_app->context().liveTerminal; }
    TerminalViewerModel &model() { return m_app->context().liveTerminalModel; }
    MainWindowRouter &router() { return m_app->context().router; }

    // A second pane titled `title` beside `pane`, in its window; its id.
    static QString splitPane(const QString &pane, const QString &title)
    {
        const QString beside = AppFixture::tmux({QStringLiteral("split-window"), QStringLiteral("-d"), QStringLiteral("-t"),
                                                 pane, QStringLiteral("-P"), QStringLiteral("-F"),
                                                 QStringLiteral("#{pane_id}")});
        AppFixture::tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), beside, QStringLiteral("-T"), title});
        return beside;
    }

    bool start(AppFixture::Options options = {})
    {
        m_app = std::make_unique<AppFixture>(std::move(options));
        QString why;
        if (!m_app->start(&why)) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        return true;
    }

    // Lets the list's rows finish moving in and out.
    static void settle() { TestWait::run(400); }

    void chooseOnRail(const QString &surfaceId)
    {
        m_app->click(m_app->item(QStringLiteral("railButton-") + surfaceId));
        QTRY_COMPARE(router().selectedSurface(), surfaceId);
    }

private Q_SLOTS:
    void initTestCase() { LanguageManager::shared().setLanguage(QStringLiteral("en")); }

    void init()
    {
        for (const char *key : {TerminalViewerModel::persistedSelectionKey, TerminalViewerWindowStore::rawModeKey,
                                TerminalViewerWindowStore::sidebarWidthKey})
            DesktopIsolation::defaults().remove(QString::fromLatin1(key));
    }

    void cleanup()
    {
        SharedWallpaper::instance()->clear();
        if (m_keepApp && !QTest::currentTestFailed())
            return;
        m_keepApp = false;
        m_app.reset();
    }

    // The sidebar lists the daemon's panes as the model groups them; the
    // selected pane's group opens first; clicks switch groups and panes;
    // the search field filters.
    void listsTheDaemonsPanesAndSwitchesBetweenThem()
    {
        QVERIFY(start());
        const QString alpha = m_app->newShellSession(QStringLiteral("alpha"), QStringLiteral("api server"));
        const QString alphaSecond = splitPane(alpha, QStringLiteral("docs writer"));
        const QString beta = m_app->newShellSession(QStringLiteral("beta"), QStringLiteral("web build"));
        const QString gamma = m_app->newShellSession(QStringLiteral("gamma"), QStringLiteral("storybook"));
        QVERIFY(!alpha.isEmpty() && !alphaSecond.isEmpty() && !beta.isEmpty() && !gamma.isEmpty());
        // The pane remembered from an earlier run is selected on the first roster.
        DesktopIsolation::defaults().setValue(QString::fromLatin1(TerminalViewerModel::persistedSelectionKey), gamma);
        QVERIFY(m_app->showMainWindow());
        QCOMPARE(router().selectedSurface(), QString::fromLatin1(TerminalViewerWindowStore::surfaceId));
        QTRY_VERIFY(model().isStarted());

        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 4, 15000);
        const QList<PaneGroup> groups = PaneGrouping::group(model().paneList()->panes());
        QCOMPARE(groups.size(), 3);
        QStringList groupIds;
        for (const PaneGroup &group : groups)
            groupIds << group.id;
        QCOMPARE(m_app->sidebarGroupIds(), groupIds);
        QCOMPARE(model().selectedPaneId(), std::optional<QString>(gamma));
        const auto gammaGroup = PaneSidebarRules::groupContaining(groups, gamma);
        const auto alphaGroup = PaneSidebarRules::groupContaining(groups, alpha);
        QVERIFY(gammaGroup && alphaGroup);
        QTRY_COMPARE(surface().sidebar()->expandedGroupId(), gammaGroup);
        QTRY_VERIFY(m_app->paneRow(gamma));
        QVERIFY(!m_app->paneRow(alpha));
        QCOMPARE(surface().sidebarContent(), TerminalViewerWindowStore::SidebarContent::List);
        QTRY_VERIFY(m_app->paneRow(gamma)->property("isSelected").toBool());

        // Opening alpha's group closes gamma's and lists alpha's two panes in order.
        settle();
        m_app->click(m_app->item(QStringLiteral("groupHeader-") + *alphaGroup));
        QCOMPARE(surface().sidebar()->expandedGroupId(), alphaGroup);
        QTRY_VERIFY(m_app->paneRow(alphaSecond));
        QTRY_VERIFY(!m_app->paneRow(gamma));
        QList<qreal> rowTops;
        for (const PaneRow &row : groups.at(int(groupIds.indexOf(*alphaGroup))).rows) {
            QQuickItem *rowItem = m_app->paneRow(row.id);
            QVERIFY(rowItem);
            rowTops << rowItem->mapToScene(QPointF()).y();
        }
        QTRY_VERIFY(rowTops.size() == 2 && rowTops.at(0) < rowTops.at(1));

        // A click on a row selects and remembers it; the expansion stays.
        QVERIFY(m_app->clickPaneRow(alphaSecond));
        QCOMPARE(model().selectedPaneId(), std::optional<QString>(alphaSecond));
        QCOMPARE(model().persistedSelectedPaneId(), std::optional<QString>(alphaSecond));
        QCOMPARE(surface().sidebar()->expandedGroupId(), alphaGroup);
        // Pending images follow: the image controller lists this pane's of this machine.
        QCOMPARE(m_app->context().liveTerminalImages.targetPaneId(), alphaSecond);
        QCOMPARE(m_app->context().liveTerminalImages.targetMachineId(), QString());
        QTRY_VERIFY(m_app->paneRow(alphaSecond)->property("isSelected").toBool());
        QVERIFY(!m_app->paneRow(alpha)->property("isSelected").toBool());
        settle();
        QVERIFY(m_app->render(QStringLiteral("live-terminal-surface")));
        // Over a wallpaper photo: the backdrops, the sidebar's glass or bare look.
        QImage photo(640, 400, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixelColor(x, y, QColor::fromHsv((x / 3 + y / 5) % 360, 140, 90 + y / 3));
        }
        const QString photoPath = TempHome::current()->path(QStringLiteral("wallpaper.png"));
        QVERIFY(photo.save(photoPath));
        // The surface's copy pill follows the photo's luminance, also when
        // only the luminance changes (at a transparency where it shows; the
        // app starts over its own default photo).
        const double transparency = WallpaperPreferences::shared()->transparency();
        QVERIFY(WallpaperPreferences::shared()->setTransparency(0.9));
        const auto copyPillOpacity = [this] {
            QQuickItem *live = m_app->item(QStringLiteral("liveTerminal"));
            QObject *store = live ? live->property("store").value<QObject *>() : nullptr;
            return store ? store->property("copyPillOpacity").toDouble() : -1.0;
        };
        const double overDefaultPhoto = copyPillOpacity();
        QVERIFY(overDefaultPhoto >= 0);
        SharedWallpaper::instance()->set(QUrl::fromLocalFile(photoPath), 0.35);
        QTRY_VERIFY(m_app->item(QStringLiteral("windowBackdrop"))->isVisible());
        QVERIFY(!m_app->item(QStringLiteral("sidebarChromeFill"))->isVisible());
        QTRY_VERIFY(copyPillOpacity() != overDefaultPhoto);
        const double overDarkPhoto = copyPillOpacity();
        settle();
        QVERIFY(m_app->render(QStringLiteral("live-terminal-surface-wallpaper")));
        // Light: no fill, the floor overlay (0.72 while the luminance is
        // unknown); dark: the sidebar's glass and no overlay.
        SharedWallpaper::instance()->set(QUrl::fromLocalFile(photoPath), std::nullopt);
        QTRY_VERIFY(copyPillOpacity() != overDarkPhoto);
        WallpaperPreferences::shared()->setTransparency(transparency);
        QQuickItem *overlay = m_app->item(QStringLiteral("sidebarFloorOverlay"));
        QQuickItem *glass = m_app->item(QStringLiteral("sidebarGlass"));
        QVERIFY(overlay && glass);
        settle();
        QTRY_VERIFY(overlay->isVisible());
        QVERIFY(!glass->isVisible());
        QCOMPARE(overlay->property("floorOpacity").toDouble(), 0.72);
        AppFixture::setDarkAppearance(true);
        QTRY_VERIFY(glass->isVisible());
        QVERIFY(!overlay->isVisible());
        AppFixture::setDarkAppearance(false);
        SharedWallpaper::instance()->clear();
        QTRY_VERIFY(m_app->item(QStringLiteral("sidebarChromeFill"))->isVisible());

        // Typing into the search field filters at each keystroke.
        QQuickItem *field = m_app->item(QStringLiteral("sidebarSearchField"));
        QVERIFY(field);
        m_app->click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        m_app->type(QStringLiteral("GAM"));
        QCOMPARE(surface().sidebar()->searchText(), QStringLiteral("GAM"));
        QTRY_COMPARE(m_app->sidebarGroupIds(), QStringList{*gammaGroup});
        QTRY_VERIFY(m_app->paneRow(gamma));
        m_app->type(QStringLiteral("zzz"));
        QTRY_COMPARE(surface().sidebarContent(), TerminalViewerWindowStore::SidebarContent::Empty);
        QQuickItem *empty = m_app->item(QStringLiteral("sidebarEmptyState"));
        QVERIFY(empty);
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(QmlRenderer::findItem(empty, QStringLiteral("sidebarStateTitle"))->property("text").toString(),
                 QStringLiteral("No matching panes"));
        QVERIFY(!m_app->item(QStringLiteral("sidebarCreateAgentTeam"))->isVisible());
        // Text set from elsewhere replaces the field's (nothing in the app
        // does so yet: the store stands in for it).
        surface().sidebar()->setSearchText(QString());
        QCOMPARE(field->property("text").toString(), QString());
        QTRY_COMPARE(m_app->sidebarGroupIds(), groupIds);

        // A pane that goes leaves its group; a later roster never re-applies the default.
        settle();
        m_app->click(m_app->item(QStringLiteral("groupHeader-") + *alphaGroup));
        QCOMPARE(surface().sidebar()->expandedGroupId(), std::nullopt);
        AppFixture::tmux({QStringLiteral("kill-pane"), QStringLiteral("-t"), beta});
        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 3, 15000);
        QCOMPARE(surface().sidebar()->expandedGroupId(), std::nullopt);
        QCOMPARE(m_app->sidebarGroupIds().size(), 2);
    }

    // A search typed a key at a time as the roster's first rows fade in:
    // rows that slid while still fading in end fully drawn (a row left at
    // no opacity drew nothing, though a click there selected it).
    void aSearchTypedAsRowsComeLeavesEveryRowDrawn()
    {
        QVERIFY(start());
        const QString alpha = m_app->newShellSession(QStringLiteral("alpha"), QStringLiteral("qxa first"));
        const QString beta = m_app->newShellSession(QStringLiteral("beta"), QStringLiteral("web build"));
        const QString gamma = m_app->newShellSession(QStringLiteral("gamma"), QStringLiteral("qxb second"));
        QVERIFY(!alpha.isEmpty() && !beta.isEmpty() && !gamma.isEmpty());
        QVERIFY(m_app->showMainWindow());
        QQuickItem *field = m_app->item(QStringLiteral("sidebarSearchField"));
        QQuickItem *list = m_app->item(QStringLiteral("paneGroupList"));
        QVERIFY(field && list);
        field->forceActiveFocus();
        QTRY_VERIFY_WITH_TIMEOUT(surface().sidebar()->count() > 0, 15000);
        // Each key while the rows the one before made still fade in.
        for (const QString &key : {QStringLiteral("q"), QStringLiteral("x"), QStringLiteral("b")}) {
            m_app->type(key);
            TestWait::run(40);
        }
        QTRY_COMPARE(m_app->sidebarGroupIds().size(), 1);
        QTRY_VERIFY(m_app->paneRow(gamma));
        const QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
        QVERIFY(content);
        // What the list shows ends fully drawn: gamma's header and row.
        const auto shownOpacities = [&] {
            QList<qreal> shown;
            for (const QQuickItem *entry : content->childItems()) {
                if (entry->isVisible() && entry->property("control").value<QQuickItem *>())
                    shown << entry->opacity();
            }
            return shown;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shownOpacities(), (QList<qreal>{1.0, 1.0}), 5000);
    }

    // A pane picked by keyboard (next, previous, by number) in a closed
    // group opens that group, closing the other, and its row shows selected.
    // The rows share one app with three panes, each row starting on the
    // first pane with its group open.
    void keyboardPickOpensItsGroup_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("expected");  // place in the roster's order, from 0
        QTest::addColumn<bool>("last");     // the table's last row: the app goes after it
        QTest::newRow("next pane") << Qt::Key_BracketRight << 1 << false;
        QTest::newRow("previous pane, wrapping") << Qt::Key_BracketLeft << 2 << false;
        QTest::newRow("third pane") << Qt::Key_3 << 2 << true;
    }

    void keyboardPickOpensItsGroup()
    {
        QFETCH(Qt::Key, key);
        QFETCH(int, expected);
        QFETCH(bool, last);
        if (!m_app) {
            QVERIFY(start());
            m_panes = {m_app->newShellSession(QStringLiteral("alpha"), QStringLiteral("api server")),
                       m_app->newShellSession(QStringLiteral("beta"), QStringLiteral("web build")),
                       m_app->newShellSession(QStringLiteral("gamma"), QStringLiteral("storybook"))};
            QVERIFY(!m_panes.contains(QString()));
            QVERIFY(m_app->showMainWindow());
        }
        m_keepApp = !last;
        const QString alpha = m_panes.at(0);
        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 3, 15000);
        const QStringList order = model().paneList()->orderedPaneIds();
        QCOMPARE(order, m_panes);
        const QList<PaneGroup> &groups = model().paneList()->groups();
        QVERIFY(m_app->clickPaneRow(alpha));
        QTRY_COMPARE(surface().sidebar()->expandedGroupId(), PaneSidebarRules::groupContaining(groups, alpha));
        QTRY_VERIFY(m_app->paneRow(alpha));
        settle();

        // A pane by its number takes Ctrl+Alt; previous and next Ctrl+Shift.
        const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
        QTest::keyClick(m_app->window(), key, Qt::ControlModifier | (digit ? Qt::AltModifier : Qt::ShiftModifier));
        const QString picked = order.at(expected);
        QTRY_COMPARE(model().selectedPaneId(), std::optional(picked));
        QCOMPARE(surface().sidebar()->expandedGroupId(), PaneSidebarRules::groupContaining(groups, picked));
        QTRY_VERIFY(m_app->paneRow(picked) && m_app->paneRow(picked)->property("isSelected").toBool());
        QTRY_VERIFY(!m_app->paneRow(alpha));
        // A click on a row still leaves the expansion as it is.
        QVERIFY(m_app->clickPaneRow(picked));
        QCOMPARE(surface().sidebar()->expandedGroupId(), PaneSidebarRules::groupContaining(groups, picked));
    }

    // A plain command's pane that ends while shown: its card does not call
    // it an agent's pane, and what it printed stays beneath the card.
    void aPlainPaneThatEndsIsNotCalledAnAgent()
    {
        QVERIFY(start());
        const QString ending = AppFixture::tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                                                 QStringLiteral("sleeper"), QStringLiteral("-P"), QStringLiteral("-F"),
                                                 QStringLiteral("#{pane_id}"), QStringLiteral("echo last-words; sleep 600")});
        // Another pane stays: with none left the column says there are no panes.
        QVERIFY(!m_app->newShellSession(QStringLiteral("notes")).isEmpty());
        QVERIFY(ending.startsWith(QLatin1Char('%')));
        QVERIFY(m_app->showMainWindow());
        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 2, 15000);
        QVERIFY(m_app->clickPaneRow(ending));
        QTRY_COMPARE(model().selectedPaneId(), std::optional<QString>(ending));
        settle();
        AppFixture::tmux({QStringLiteral("kill-pane"), QStringLiteral("-t"), ending});
        const auto title = [&] { return m_app->item(QStringLiteral("paneEndedTitle")); };
        QTRY_VERIFY_WITH_TIMEOUT(title() && title()->isVisible(), 20000);
        QCOMPARE(title()->property("text").toString(), QStringLiteral("This pane ended"));
    }

    // A pane that ends while shown keeps its last screen readable under the
    // ended card, whether it printed a few lines or a screenful, and the
    // header still names it.
    void anEndedPaneKeepsItsLastScreenUnderItsName_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("3 lines") << 3;
        QTest::newRow("5 lines") << 5;
        QTest::newRow("40 lines") << 40;
    }
    void anEndedPaneKeepsItsLastScreenUnderItsName()
    {
        QFETCH(int, lines);
        AppFixture::Options options;
        options.windowSize = QSize(1100, 1000);
        QVERIFY(start(options));
        const QString ending = m_app->newShellSession(QStringLiteral("ending"), QStringLiteral("release notes"));
        // Another pane stays: with none left the column says there are no panes.
        QVERIFY(!m_app->newShellSession(QStringLiteral("notes")).isEmpty());
        QVERIFY(ending.startsWith(QLatin1Char('%')));
        QVERIFY(m_app->showMainWindow());
        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 2, 15000);
        QVERIFY(m_app->clickPaneRow(ending));
        const auto headerTitle = [&] {
            QQuickItem *title = m_app->item(QStringLiteral("paneHeaderTitle"));
            return title ? title->property("text").toString() : QString();
        };
        QTRY_COMPARE(headerTitle(), QStringLiteral("release notes"));
        const QString last = QStringLiteral("kept-line-%1").arg(lines);
        AppFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), ending,
                          QStringLiteral("seq -f 'kept-line-%g' %1").arg(lines), QStringLiteral("Enter")});
        QTRY_VERIFY_WITH_TIMEOUT(
            AppFixture::tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), ending})
                .contains(last),
            10000);
        // The viewer has seen the last line before the pane goes.
        QTRY_VERIFY_WITH_TIMEOUT(model().content()->lines().join(QLatin1Char('\n')).contains(last), 10000);
        AppFixture::tmux({QStringLiteral("kill-pane"), QStringLiteral("-t"), ending});
        QQuickItem *stack = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((stack = m_app->item(QStringLiteral("paneEndedStack"))) && stack->isVisible(), 20000);
        QTRY_VERIFY(m_app->item(QStringLiteral("paneEndedTitle")) && m_app->item(QStringLiteral("paneEndedTitle"))->isVisible());
        QCOMPARE(headerTitle(), QStringLiteral("release notes"));

        // Every line printed lies inside the terminal area as drawn.
        QQuickItem *text = QmlRenderer::findItem(stack, QStringLiteral("transcriptText"));
        QVERIFY(text);
        QQuickItem *area = QmlRenderer::findItem(stack, QStringLiteral("terminalArea"));
        QVERIFY(area);
        const auto shownLines = [&] {
            QStringList shown;
            const QString all = text->property("text").toString();
            for (int i = 1; i <= lines; ++i) {
                const QString wanted = QStringLiteral("kept-line-%1").arg(i);
                const qsizetype at = all.indexOf(QRegularExpression(QStringLiteral("(^|\\n)") + wanted + QStringLiteral("(\\n|$)")));
                if (at < 0)
                    continue;
                QRectF place;
                QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, place),
                                          Q_ARG(int, int(at + (all.at(at) == QLatin1Char('\n') ? 1 : 0))));
                const QRectF inArea = text->mapRectToItem(area, place);
                QQuickItem *clip = text->parentItem() ? text->parentItem()->parentItem() : nullptr;  // the Flickable
                const QRectF inClip = clip ? text->mapRectToItem(clip, place) : inArea;
                if (inArea.top() >= 0 && inArea.bottom() <= area->height() && (!clip || (inClip.top() >= 0 && inClip.bottom() <= clip->height())))
                    shown << wanted;
            }
            return shown;
        };
        QStringList expected;
        for (int i = 1; i <= lines; ++i)
            expected << QStringLiteral("kept-line-%1").arg(i);
        QQuickItem *flick = text->parentItem() ? text->parentItem()->parentItem() : nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT(shownLines() == expected,
                                  qPrintable(QStringLiteral("shown %1; %2 lines kept, view at %3 of %4, %5 high")
                                                 .arg(shownLines().join(QLatin1Char(' ')))
                                                 .arg(text->property("text").toString().count(QLatin1Char('\n')) + 1)
                                                 .arg(flick->property("contentY").toDouble())
                                                 .arg(flick->property("contentHeight").toDouble())
                                                 .arg(flick->height())),
                                  5000);
        QVERIFY(m_app->render(QStringLiteral("live-terminal-pane-ended-%1-lines").arg(lines)));
    }

    // A pane whose agent waits for the user says so on its row, and its
    // group's header counts it while the group is closed; the answer clears both.
    void awaitingPanesShowInTheirGroups()
    {
        QVERIFY(start());
        // Prompts looked for every 0.2 s, not the app's 1.5 s.
        model().paneAwaiting()->setPollInterval(0.2);
        const QString quiet = m_app->newShellSession(QStringLiteral("alpha"), QStringLiteral("notes"));
        const QString asking = AgentStubPane::start(QStringLiteral("zeta"), {QStringLiteral("--id"), QStringLiteral("z1")});
        QVERIFY(!quiet.isEmpty() && asking.startsWith('%'));
        DesktopIsolation::defaults().setValue(QString::fromLatin1(TerminalViewerModel::persistedSelectionKey), quiet);
        QVERIFY(m_app->showMainWindow());
        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 2, 15000);
        const auto askingGroup = PaneSidebarRules::groupContaining(model().paneList()->groups(), asking);
        QVERIFY(askingGroup);
        QTRY_VERIFY(surface().sidebar()->expandedGroupId() && surface().sidebar()->expandedGroupId() != askingGroup);

        const auto headerCount = [&]() -> QQuickItem * {
            QQuickItem *header = m_app->item(QStringLiteral("groupHeader-") + *askingGroup);
            return header ? QmlRenderer::findItem(header, QStringLiteral("groupAwaitingCount")) : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(headerCount() && headerCount()->isVisible(), 20000);
        QCOMPARE(headerCount()->property("text").toString(), QStringLiteral("1 waiting on you"));

        settle();
        m_app->click(m_app->item(QStringLiteral("groupHeader-") + *askingGroup));
        QCOMPARE(surface().sidebar()->expandedGroupId(), askingGroup);
        const auto badge = [&]() -> QQuickItem * {
            QQuickItem *row = m_app->paneRow(asking);
            return row ? QmlRenderer::findItem(row, QStringLiteral("tagAwaiting")) : nullptr;
        };
        QTRY_VERIFY(badge() && badge()->property("isAwaiting").toBool() && badge()->width() > 0);
        settle();
        QVERIFY(m_app->render(QStringLiteral("live-terminal-surface-awaiting")));

        AgentStubPane::answer(asking, QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(badge() && !badge()->property("isAwaiting").toBool(), 20000);
        QVERIFY(!headerCount()->isVisible());
    }

    // A page asking for a pane before the window was ever shown opens the
    // window on that pane; asked while the user is on another surface, the
    // pane wins over the remembered one, opens its group and stays unremembered;
    // a return to the surface restores the remembered pane.
    void focusRequestsAndReturns()
    {
        QVERIFY(start());
        const QString one = m_app->newShellSession(QStringLiteral("one"));
        const QString two = m_app->newShellSession(QStringLiteral("two"));
        QVERIFY(!one.isEmpty() && !two.isEmpty());
        TerminalFocusBus &bus = m_app->context().focusBus;
        QVERIFY(!m_app->window());

        bus.request(two);
        QVERIFY(m_app->window());
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window()));
        QCOMPARE(router().selectedSurface(), QString::fromLatin1(TerminalViewerWindowStore::surfaceId));
        QTRY_VERIFY(model().isStarted());
        QCOMPARE(model().selectedPaneId(), std::optional<QString>(two));
        QVERIFY(!bus.hasRequest());
        // A focus request is never remembered.
        QCOMPARE(model().persistedSelectedPaneId(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(model().paneList()->paneCount(), 2, 15000);
        const QList<PaneGroup> &groups = model().paneList()->groups();
        // The group opens once the model has handled the same roster.
        QTRY_COMPARE_WITH_TIMEOUT(surface().sidebar()->expandedGroupId(), PaneSidebarRules::groupContaining(groups, two),
                                  10000);

        // Remembered by a click; the user closes the group and leaves, then
        // another page asks for `two`.
        QVERIFY(m_app->clickPaneRow(one));
        QCOMPARE(model().selectedPaneId(), std::optional<QString>(one));
        QCOMPARE(model().persistedSelectedPaneId(), std::optional<QString>(one));
        settle();
        m_app->click(m_app->item(QStringLiteral("groupHeader-") + *surface().sidebar()->expandedGroupId()));
        QCOMPARE(surface().sidebar()->expandedGroupId(), std::nullopt);
        chooseOnRail(QStringLiteral("inbox"));
        bus.request(two);
        QCOMPARE(router().selectedSurface(), QString::fromLatin1(TerminalViewerWindowStore::surfaceId));
        QCOMPARE(model().selectedPaneId(), std::optional<QString>(two));
        QVERIFY(!bus.hasRequest());
        QCOMPARE(surface().sidebar()->expandedGroupId(), PaneSidebarRules::groupContaining(groups, two));
        QCOMPARE(model().persistedSelectedPaneId(), std::optional<QString>(one));

        // Coming back restores the remembered pane.
        chooseOnRail(QStringLiteral("inbox"));
        QCOMPARE(model().selectedPaneId(), std::optional<QString>(two));
        chooseOnRail(QString::fromLatin1(TerminalViewerWindowStore::surfaceId));
        QCOMPARE(model().selectedPaneId(), std::optional<QString>(one));

        // A request for a pane that is not listed selects it and leaves the expansion.
        const auto expanded = surface().sidebar()->expandedGroupId();
        bus.request(QStringLiteral("%999"));
        QCOMPARE(model().selectedPaneId(), std::optional<QString>(QStringLiteral("%999")));
        QCOMPARE(surface().sidebar()->expandedGroupId(), expanded);
    }

    // Raw mode follows its stored key whoever writes it (chat mode is on while
    // it is off); the key removed, the raw terminal is back.
    void rawModeFollowsItsStoredKey()
    {
        QVERIFY(start());
        QVERIFY(m_app->showMainWindow());
        QVERIFY(surface().terminalRawMode());
        QVERIFY(!model().chatModeActive());

        QSignalSpy changed(&surface(), &TerminalViewerWindowStore::terminalRawModeChanged);
        const QString key = QString::fromLatin1(TerminalViewerWindowStore::rawModeKey);
        DesktopIsolation::defaults().setValue(key, false);
        QVERIFY(!surface().terminalRawMode());
        QCOMPARE(changed.count(), 1);
        QVERIFY(model().chatModeActive());

        DesktopIsolation::defaults().remove(key);
        QVERIFY(surface().terminalRawMode());
        QCOMPARE(changed.count(), 2);
        QVERIFY(!model().chatModeActive());
    }

    // Each appearance returns to the raw terminal; the sidebar width is
    // stored as dragged, laid out within 200...400, and a drag clamps from
    // the width it started at.
    void storedRawModeAndSidebarWidth()
    {
        DesktopIsolation::defaults().setValue(QString::fromLatin1(TerminalViewerWindowStore::rawModeKey), false);
        DesktopIsolation::defaults().setValue(QString::fromLatin1(TerminalViewerWindowStore::sidebarWidthKey), 150.0);
        QVERIFY(start());
        QVERIFY(!surface().terminalRawMode());
        QCOMPARE(surface().sidebarLayoutWidth(), 200.0);
        QVERIFY(m_app->showMainWindow());
        QVERIFY(surface().terminalRawMode());
        QCOMPARE(DesktopIsolation::defaults().value(QString::fromLatin1(TerminalViewerWindowStore::rawModeKey)).toBool(),
                 true);
        QVERIFY(!model().chatModeActive());
        // The stored width stays until the handle writes one.
        QCOMPARE(surface().sidebarWidth(), 150.0);
        QTRY_COMPARE(m_app->item(QStringLiteral("paneSidebar"))->width(), 200.0);

        // Raw mode off, as the settings' switch stores it: chat mode.
        AppFixture::storeRawMode(false);
        QVERIFY(model().chatModeActive());

        // Each drag of the handle starts from the stored width and is clamped to 200...400.
        QQuickItem *handle = m_app->item(QStringLiteral("sidebarResizeHandle"));
        QVERIFY(handle);
        QQuickWindow *window = m_app->window();
        const auto grip = [&] { return handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint(); };
        QPoint start = grip();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(40, 0));
        QTest::mouseMove(window, start + QPoint(110, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(110, 0));
        QCOMPARE(surface().sidebarWidth(), 260.0);
        QTRY_COMPARE(m_app->item(QStringLiteral("paneSidebar"))->width(), 260.0);

        start = grip();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(-40, 0));
        QTest::mouseMove(window, start + QPoint(-300, 0));
        QVERIFY(surface().isResizingSidebar());
        QCOMPARE(surface().sidebarWidth(), 200.0);
        QTest::mouseMove(window, start + QPoint(-280, 0));
        QCOMPARE(surface().sidebarWidth(), 200.0);
        QTest::mouseMove(window, start + QPoint(60, 0));
        QCOMPARE(surface().sidebarWidth(), 320.0);
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(60, 0));
        QVERIFY(!surface().isResizingSidebar());
        QCOMPARE(DesktopIsolation::defaults().value(QString::fromLatin1(TerminalViewerWindowStore::sidebarWidthKey)).toDouble(),
                 320.0);

        // Clamped at the upper bound.
        QTRY_COMPARE(m_app->item(QStringLiteral("paneSidebar"))->width(), 320.0);
        start = grip();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(40, 0));
        QTest::mouseMove(window, start + QPoint(500, 0));
        QVERIFY(surface().isResizingSidebar());
        QCOMPARE(surface().sidebarWidth(), 400.0);
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(500, 0));
        QVERIFY(!surface().isResizingSidebar());

        // No panes at all: the empty state offers the agent team page.
        QTRY_COMPARE_WITH_TIMEOUT(model().state().kind(), ViewerState::Kind::NoPanes, 15000);
        QTRY_COMPARE(surface().sidebarContent(), TerminalViewerWindowStore::SidebarContent::Empty);
        QQuickItem *empty = m_app->item(QStringLiteral("sidebarEmptyState"));
        QVERIFY(empty);
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(QmlRenderer::findItem(empty, QStringLiteral("sidebarStateTitle"))->property("text").toString(),
                 QStringLiteral("No sessions yet"));
        m_app->click(m_app->item(QStringLiteral("sidebarCreateAgentTeam")));
        QCOMPARE(router().selectedSurface(), QStringLiteral("crew-control"));

        // The window closed: the surface's model stops.
        m_app->closeMainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!model().isStarted(), 5000);
    }
};

VORLIX_TEST_MAIN_APP(LiveTerminalSurfaceTest)
#include "LiveTerminalSurfaceTest.moc"
