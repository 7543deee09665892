#pragma once

#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>

// How a masked text field (a password) reads to assistive technologies:
// named after the label it shows (its placeholder), its text as bullets,
// never the secret. Qt Quick's own view of such a field drops its name once a
// screen reader listens, and reports the typed text as it is. Qt makes a
// field's view while the field is still being built, before its echo mode is
// known: adopt() (SecureFieldAccessibility, from QML once the field is
// complete) replaces that view with this one.
class SecureFieldAccessible : public QAccessibleObject,
                              public QAccessibleTextInterface,
                              public QAccessibleActionInterface {
public:
    explicit SecureFieldAccessible(QQuickItem *field);

    // Registers the factory (once per process).
    static void installFactory();
    // Whether `object` is a text field whose echo mode masks its text.
    static bool masks(QObject *object);
    // Gives a masked field this view in place of the one Qt made for it;
    // false when the field does not mask its text.
    static bool adopt(QQuickItem *field);

    // QAccessibleInterface
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface: the bullets in place of the text.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleActionInterface: focus.
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QQuickItem *field() const { return m_field.data(); }
    QString masked() const;

    QPointer<QQuickItem> m_field;
};
