#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QQuickItem>

// How a Qt Quick control (a button, switch, picker, tab, …) or an item that
// holds the keyboard for others (a list, a focus scope) reads to assistive
// technologies: everything as Qt Quick's own view says it, except that
// - a control reads as disabled while it is (Qt Quick's view of an item
//   never reports that, so a screen reader announced a disabled button as
//   one to press);
// - a checkable button reads as checked while it is (Qt Quick's view
//   catches up only at some moments);
// - only the item that has the keyboard reads as focused (Qt Quick's view
//   reports every focus scope around it too, so two or three objects said
//   they had the keyboard at once);
// - a control that declares `accessibleRole` (an `Accessible.*` role) reads
//   in that role: Qt Quick Controls put their own role back whenever
//   accessibility comes on, so `Accessible.role` set on a control is lost
//   (a tab or a radio button read as a check box).
// Made by a factory installed at start-up for every such item made after it;
// it holds Qt Quick's view of the item and forwards to it.
class ControlAccessible : public QAccessibleInterface {
public:
    // Registers the factory (once per process).
    static void installFactory();

    ControlAccessible(QQuickItem *control, QAccessible::Id qtView);
    ~ControlAccessible() override;

    bool isValid() const override;
    QObject *object() const override { return m_control; }
    QWindow *window() const override;
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QColor foregroundColor() const override;
    QColor backgroundColor() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

private:
    QAccessibleInterface *qtView() const;

    QPointer<QQuickItem> m_control;
    QAccessible::Id m_qtView;
};
