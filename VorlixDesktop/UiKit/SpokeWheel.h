#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The progress spinner's spokes, drawn as one picture: `spokes` rounded bars
// around the centre, the one at `lit` full and those behind it fading. A step
// repaints only this item's square.
class SpokeWheel : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int lit READ lit WRITE setLit NOTIFY litChanged)
    Q_PROPERTY(int spokes READ spokes WRITE setSpokes NOTIFY spokesChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit SpokeWheel(QQuickItem *parent = nullptr);

    int lit() const { return m_lit; }
    void setLit(int lit);
    int spokes() const { return m_spokes; }
    void setSpokes(int spokes);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void litChanged();
    void spokesChanged();
    void colorChanged();

private:
    int m_lit = 0;
    int m_spokes = 8;
    QColor m_color = Qt::gray;
};
