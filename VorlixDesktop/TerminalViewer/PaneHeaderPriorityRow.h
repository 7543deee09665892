#pragma once

#include "PaneHeaderLayoutPlan.h"
#include "PaneHeaderPriorityLayout.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The pane header's priority row for QML: lays out its nine child items in
// declaration order (the running dot, role, location, title, status caption,
// attach-file button, attach-image button, attachment menu, machine picker)
// by the priority layout. A child is measured by its implicit size, or its
// compact implicit size when it is a PaneHeaderSlotItem placed narrow. The
// row sizes, positions and shows or hides the children itself: they must not
// bind their own geometry or visibility. With any other number of children
// it places nothing.
class PaneHeaderPriorityRow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY layoutParametersChanged)
    Q_PROPERTY(double minimumTitleWidth READ minimumTitleWidth WRITE setMinimumTitleWidth NOTIFY layoutParametersChanged)
    // The plan of the last layout pass.
    Q_PROPERTY(bool compactMachinePicker READ compactMachinePicker NOTIFY planChanged)
    Q_PROPERTY(bool compactLocation READ compactLocation NOTIFY planChanged)
    Q_PROPERTY(bool compactRole READ compactRole NOTIFY planChanged)
    Q_PROPERTY(bool collapseAttachments READ collapseAttachments NOTIFY planChanged)
    Q_PROPERTY(bool showStatus READ showStatus NOTIFY planChanged)
    Q_PROPERTY(bool showRole READ showRole NOTIFY planChanged)
public:
    explicit PaneHeaderPriorityRow(QQuickItem *parent = nullptr);

    double gap() const { return m_layout.gap; }
    void setGap(double gap);
    double minimumTitleWidth() const { return m_layout.minimumTitleWidth; }
    void setMinimumTitleWidth(double width);

    const PaneHeaderLayoutPlan &plan() const { return m_plan; }
    bool compactMachinePicker() const { return m_plan.compactMachinePicker; }
    bool compactLocation() const { return m_plan.compactLocation; }
    bool compactRole() const { return m_plan.compactRole; }
    bool collapseAttachments() const { return m_plan.collapseAttachments; }
    bool showStatus() const { return m_plan.showStatus; }
    bool showRole() const { return m_plan.showRole; }

Q_SIGNALS:
    void layoutParametersChanged();
    void planChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    void componentComplete() override;

private:
    PaneHeaderPriorityLayout::Measure measure() const;

    PaneHeaderPriorityLayout m_layout;
    PaneHeaderLayoutPlan m_plan;
};
