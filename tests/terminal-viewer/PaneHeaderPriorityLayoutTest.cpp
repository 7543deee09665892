/*
 * Tests the arithmetic that decides which parts a header row of limited width keeps, in which
 * form, and where each one lands. A fixed table of part sizes stands in for real items, and its
 * callback is handed to the layout calls, so no window is needed. The expected widths come from
 * that same table through a chain of constants, each one sacrifice step narrower than the last.
 * Changing a size in the table therefore means rechecking the constants and the literal
 * coordinates.
 */
#include "support/TestMain.h"

#include <TerminalViewer/PaneHeaderPriorityLayout.h>

#include <QTest>

#include <array>
#include <cmath>
#include <limits>

using Plan = PaneHeaderLayoutPlan;

// QTest columns carry their values through the meta-type system, so addColumn<Plan> and QFETCH
// need this declaration, at global scope and ahead of their use.
Q_DECLARE_METATYPE(PaneHeaderLayoutPlan)

// The six flags, for failure messages.
char *toString(const PaneHeaderLayoutPlan &plan)
{
    // QCOMPARE picks this overload by the argument's type and frees the result with delete[], so
    // it has to be a qstrdup copy and not a pointer into the temporary byte array.
    return qstrdup(QStringLiteral("picker %1 location %2 role %3 collapse %4 status %5 showRole %6")
                       .arg(plan.compactMachinePicker).arg(plan.compactLocation).arg(plan.compactRole)
                       .arg(plan.collapseAttachments).arg(plan.showStatus).arg(plan.showRole)
                       .toUtf8().constData());
}

namespace {

// What the header's parts report in a typical row: ideal and narrowest
// widths (the same where a part has one form) and heights.
struct HeaderParts {
    // Indexed by slot: running dot, role, location, title, status caption, attach file, attach
    // image, attachment menu, machine picker. The title reports no width of its own; the 24
    // counted for it comes from the layout.
    std::array<double, Plan::slotCount> ideal{8, 70, 120, 0, 50, 24, 24, 24, 140};
    std::array<double, Plan::slotCount> narrow{8, 22, 40, 0, 50, 24, 24, 24, 28};
    std::array<double, Plan::slotCount> height{8, 18, 20, 17, 16, 24, 24, 24, 24};
    mutable int measured = 0;

    PaneHeaderPriorityLayout::Measure measure() const
    {
        // The callback holds a pointer to this object, so the parts must outlive it. The slot
        // indexes the arrays unchecked and has to lie in 0 to 8.
        return [this](int slot, bool compact) {
            ++measured;
            return QSizeF(compact ? narrow[slot] : ideal[slot], height[slot]);
        };
    }
};

// Needed widths of the plans the sacrifice order reaches with these parts:
// title room 24, seven gaps of 10 for the eight parts of the full row.
constexpr double fullWidth = 24 + 8 + 70 + 120 + 50 + 24 + 24 + 140 + 70;  // 530
constexpr double pickerNarrow = fullWidth - 140 + 28;                        // 418
constexpr double locationNarrow = pickerNarrow - 120 + 40;                  // 338
constexpr double roleNarrow = locationNarrow - 70 + 22;                     // 290
// Folding swaps two 24-wide buttons for one 24-wide menu and so also frees one gap: 290 - 24 - 24
// - 10 + 24 = 256.
constexpr double attachmentsFolded = roleNarrow - 24 - 24 - 10 + 24;        // 256
constexpr double statusDropped = attachmentsFolded - 50 - 10;               // 196

Plan makePlan(bool picker, bool location, bool role, bool collapse, bool status, bool showRole)
{
    // The arguments come in sacrifice order but in two senses: the first four are true once room
    // has been given up, the last two are true while the part is still shown.
    Plan plan;
    plan.compactMachinePicker = picker;
    plan.compactLocation = location;
    plan.compactRole = role;
    plan.collapseAttachments = collapse;
    plan.showStatus = status;
    plan.showRole = showRole;
    return plan;
}

} // namespace

// The header's priority row: which plan each width gets, what a plan needs,
// and where the parts go.
class PaneHeaderPriorityLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void planForWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<Plan>("expected");
        const Plan full = Plan::full();
        const Plan picker = makePlan(true, false, false, false, true, true);
        const Plan location = makePlan(true, true, false, false, true, true);
        const Plan role = makePlan(true, true, true, false, true, true);
        const Plan folded = makePlan(true, true, true, true, true, true);
        const Plan noStatus = makePlan(true, true, true, true, false, true);
        const Plan bare = makePlan(true, true, true, true, false, false);
        QTest::newRow("wide") << 1200.0 << full;
        // A plan fits when its needed width equals the width given: 530 still gets the full row,
        // 529.5 already loses the wide picker.
        QTest::newRow("exactly the full row") << fullWidth << full;
        QTest::newRow("a little short of the full row") << fullWidth - 0.5 << picker;
        QTest::newRow("exactly with the narrow picker") << pickerNarrow << picker;
        QTest::newRow("short of the narrow picker") << pickerNarrow - 1 << location;
        QTest::newRow("exactly with the narrow location") << locationNarrow << location;
        QTest::newRow("short of the narrow location") << locationNarrow - 1 << role;
        QTest::newRow("exactly with the narrow role") << roleNarrow << role;
        QTest::newRow("short of the narrow role") << roleNarrow - 1 << folded;
        QTest::newRow("exactly with the attachments folded") << attachmentsFolded << folded;
        QTest::newRow("short of the folded row") << attachmentsFolded - 1 << noStatus;
        QTest::newRow("exactly without the status") << statusDropped << noStatus;
        QTest::newRow("short of the row without status") << statusDropped - 1 << bare;
        QTest::newRow("very narrow") << 40.0 << bare;
        QTest::newRow("zero") << 0.0 << bare;
        QTest::newRow("negative") << -5.0 << bare;
        // Not a number compares false with everything, so this row pins down which end it falls
        // to: the barest plan, as for widths that are too small.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << bare;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << full;
    }
    void planForWidth()
    {
        QFETCH(double, width);
        QFETCH(Plan, expected);
        const HeaderParts parts;
        const PaneHeaderPriorityLayout layout;
        const Plan got = layout.plan(width, parts.measure());
        QCOMPARE(got, expected);
    }

    // The row needs a little less than its parts when a part draws nothing:
    // no room and no gap for it, whatever the plan says.
    void requiredWidth_data()
    {
        QTest::addColumn<int>("emptySlot");  // -1: none
        QTest::addColumn<Plan>("plan");
        QTest::addColumn<double>("expected");
        QTest::newRow("full") << -1 << Plan::full() << fullWidth;
        QTest::newRow("role draws nothing") << int(Plan::Role) << Plan::full() << fullWidth - 70 - 10;
        // The expectation starts from 196, which still counts the narrow role, and takes off 22 +
        // 10. That leaves 164 for the barest row.
        QTest::newRow("role draws nothing, dropped anyway")
            << int(Plan::Role) << makePlan(true, true, true, true, false, false) << statusDropped - 22 - 10;
        QTest::newRow("location draws nothing") << int(Plan::Location) << Plan::full() << fullWidth - 120 - 10;
        QTest::newRow("menu while buttons are shown: not counted") << int(Plan::AttachmentMenu) << Plan::full()
                                                                    << fullWidth;
    }
    void requiredWidth()
    {
        QFETCH(int, emptySlot);
        QFETCH(Plan, plan);
        QFETCH(double, expected);
        HeaderParts parts;
        // Both forms are emptied because the plan decides which of them is asked for.
        if (emptySlot >= 0)
            parts.ideal[emptySlot] = parts.narrow[emptySlot] = 0;
        const PaneHeaderPriorityLayout layout;
        QCOMPARE(layout.requiredWidth(plan, parts.measure()), expected);
    }

    // A part reporting nonsense (negative, not a number) takes no room.
    void nonsenseSizesTakeNoRoom()
    {
        HeaderParts parts;
        // Only the ideal sizes are spoiled: the full plan asks for those, and at 1000 wide place()
        // settles on that plan too. The expected sum is 530 - 80 - 60 = 390.
        parts.ideal[Plan::Role] = -30;
        parts.ideal[Plan::StatusCaption] = std::numeric_limits<double>::quiet_NaN();
        const PaneHeaderPriorityLayout layout;
        QCOMPARE(layout.requiredWidth(Plan::full(), parts.measure()), fullWidth - 70 - 10 - 50 - 10);
        const QList<PaneHeaderPriorityLayout::Placement> placed =
            layout.place(QRectF(0, 0, 1000, 38), Plan::slotCount, parts.measure());
        QVERIFY(!placed[Plan::Role].visible);
        QVERIFY(!placed[Plan::StatusCaption].visible);
    }

    // A wide row: every part of the full plan at its ideal size, left to
    // right with gaps, centred vertically; the title takes what is left and
    // the folded menu lies off the row.
    void placesTheFullRow()
    {
        const HeaderParts parts;
        const PaneHeaderPriorityLayout layout;
        const QRectF bounds(14, 0, 600, 38);
        const QList<PaneHeaderPriorityLayout::Placement> placed = layout.place(bounds, Plan::slotCount, parts.measure());
        QCOMPARE(placed.size(), Plan::slotCount);
        // The other seven parts and the gaps take 530 - 24 = 506 of the 600.
        const double title = 600 - (fullWidth - 24);  // 94
        const struct {
            int slot;
            double x;
            double width;
        } expected[] = {
            {Plan::RunningDot, 14, 8},         {Plan::Role, 32, 70},           {Plan::Location, 112, 120},
            {Plan::Title, 242, title},         {Plan::StatusCaption, 346, 50}, {Plan::AttachFile, 406, 24},
            {Plan::AttachImage, 440, 24},      {Plan::MachinePicker, 474, 140},
        };
        for (const auto &part : expected) {
            const PaneHeaderPriorityLayout::Placement &p = placed[part.slot];
            QVERIFY2(p.visible, qPrintable(QString::number(part.slot)));
            QCOMPARE(p.frame.x(), part.x);
            QCOMPARE(p.frame.width(), part.width);
            QCOMPARE(p.frame.center().y(), 19.0);
            QVERIFY(!p.compact);
        }
        QCOMPARE(placed[Plan::MachinePicker].frame.right(), bounds.right());
        // The list has an entry for each slot, so a part left out of the plan is still there,
        // marked invisible and with an empty frame.
        QVERIFY(!placed[Plan::AttachmentMenu].visible);
        QCOMPARE(placed[Plan::AttachmentMenu].frame.topLeft(), QPointF(-10000, -10000));
        QCOMPARE(placed[Plan::AttachmentMenu].frame.size(), QSizeF(0, 0));
    }

    // Narrower than even the barest plan: the kept parts in their narrow
    // forms, the menu instead of the buttons, and a title of width 0.
    void placesTheBarestRow()
    {
        // The barest plan needs 24 + 8 + 40 + 24 + 28 and four gaps, 164 in all, so at 100 the
        // title loses even its 24. It stays visible at width 0 because it is still part of the
        // plan.
        const HeaderParts parts;
        const PaneHeaderPriorityLayout layout;
        const QList<PaneHeaderPriorityLayout::Placement> placed =
            layout.place(QRectF(0, 0, 100, 38), Plan::slotCount, parts.measure());
        for (const int hidden : {int(Plan::Role), int(Plan::StatusCaption), int(Plan::AttachFile), int(Plan::AttachImage)})
            QVERIFY2(!placed[hidden].visible, qPrintable(QString::number(hidden)));
        QCOMPARE(placed[Plan::Location].frame.width(), 40.0);
        QVERIFY(placed[Plan::Location].compact);
        QCOMPARE(placed[Plan::MachinePicker].frame.width(), 28.0);
        QVERIFY(placed[Plan::MachinePicker].compact);
        QVERIFY(placed[Plan::AttachmentMenu].visible);
        QVERIFY(placed[Plan::Title].visible);
        QCOMPARE(placed[Plan::Title].frame.width(), 0.0);
    }

    void sizeThatFits()
    {
        const HeaderParts parts;
        const PaneHeaderPriorityLayout layout;
        // With no width proposed the answer is what the full row needs. A proposed width comes
        // back as it is: 300 here, although the plan that fits it needs just 290. The height is
        // that of the tallest part.
        QCOMPARE(layout.sizeThatFits(std::nullopt, Plan::slotCount, parts.measure()), QSizeF(fullWidth, 24));
        QCOMPARE(layout.sizeThatFits(300.0, Plan::slotCount, parts.measure()), QSizeF(300, 24));
        HeaderParts tallTitle;
        tallTitle.height[Plan::Title] = 30;
        QCOMPARE(layout.sizeThatFits(300.0, Plan::slotCount, tallTitle.measure()).height(), 30.0);
        // A child count other than the nine slots cannot be matched to them, so both calls answer
        // with nothing.
        for (const int count : {0, 8, 10}) {
            QCOMPARE(layout.sizeThatFits(300.0, count, parts.measure()), QSizeF(0, 0));
            QVERIFY(layout.place(QRectF(0, 0, 300, 38), count, parts.measure()).isEmpty());
        }
    }

    void planIndices_data()
    {
        QTest::addColumn<Plan>("plan");
        QTest::addColumn<QList<int>>("expected");
        // The numbers are slots in ascending order. 7 is the menu, which takes the place of
        // buttons 5 and 6; the bare plan also lacks 1 and 4, the role and the status.
        QTest::newRow("full") << Plan::full() << QList<int>{0, 1, 2, 3, 4, 5, 6, 8};
        QTest::newRow("folded") << makePlan(false, false, false, true, true, true) << QList<int>{0, 1, 2, 3, 4, 7, 8};
        QTest::newRow("bare") << makePlan(true, true, true, true, false, false) << QList<int>{0, 2, 3, 7, 8};
    }
    void planIndices()
    {
        QFETCH(Plan, plan);
        QFETCH(QList<int>, expected);
        QCOMPARE(plan.indices(), expected);
    }
};

VORLIX_TEST_MAIN_CORE(PaneHeaderPriorityLayoutTest)
#include "PaneHeaderPriorityLayoutTest.moc"
