#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// A part of the pane header's priority row that has a narrow form besides
// its ideal one. Its implicit size is the ideal form's and its compact
// implicit size the narrow form's, both whatever form it shows now; the row
// sets `compact` when it places the part in the narrow form, and the content
// follows it.
class PaneHeaderSlotItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Negative: the narrow form is as wide (or as tall) as the ideal one.
    Q_PROPERTY(double compactImplicitWidth READ compactImplicitWidth WRITE setCompactImplicitWidth NOTIFY compactSizeChanged)
    Q_PROPERTY(double compactImplicitHeight READ compactImplicitHeight WRITE setCompactImplicitHeight NOTIFY compactSizeChanged)
    Q_PROPERTY(bool compact READ isCompact NOTIFY compactChanged)
public:
    explicit PaneHeaderSlotItem(QQuickItem *parent = nullptr) : QQuickItem(parent) {}

    double compactImplicitWidth() const { return m_compactWidth; }
    void setCompactImplicitWidth(double width);
    double compactImplicitHeight() const { return m_compactHeight; }
    void setCompactImplicitHeight(double height);
    // The size in the narrow form (the ideal size where it has none).
    QSizeF compactImplicitSize() const;

    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);

Q_SIGNALS:
    void compactSizeChanged();
    void compactChanged();

private:
    double m_compactWidth = -1;
    double m_compactHeight = -1;
    bool m_compact = false;
};
