/*
 * Paints a ring of rounded bars whose alpha falls off behind the lit one; the setters ignore
 * unchanged values and otherwise signal and schedule a repaint.
 */
#include "SpokeWheel.h"

#include <QPainter>

#include <algorithm>

namespace {

// The opacity of spoke `index` with `lit` lit: 1 for the lit one, down to 0.3
// for the one just ahead of it.
double spokeOpacity(int index, int lit, int spokes)
{
    // The second modulo brings a negative difference back into range: with lit 0, index 1 and 8
    // spokes, -1 becomes 7, so the opacity is 1 - 0.8 * 7 / 8 = 0.3.
    const int behind = ((lit - index) % spokes + spokes) % spokes;
    return 1.0 - 0.8 * behind / spokes;
}

} // namespace

SpokeWheel::SpokeWheel(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
}

void SpokeWheel::setLit(int lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    Q_EMIT litChanged();
    update();
}

void SpokeWheel::setSpokes(int spokes)
{
    // At least one spoke, since paint() divides by the count and spokeOpacity() takes a modulo by
    // it.
    spokes = std::max(1, spokes);
    if (spokes == m_spokes)
        return;
    m_spokes = spokes;
    Q_EMIT spokesChanged();
    update();
}

void SpokeWheel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void SpokeWheel::paint(QPainter *painter)
{
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0)
        return;
    const double barWidth = std::max(1.5, w * 0.1);
    const double barHeight = h * 0.28;
    // Touches the top edge relative to a centred origin, so rotating the painter is enough to
    // place each spoke.
    const QRectF bar(-barWidth / 2, -h / 2, barWidth, barHeight);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < m_spokes; ++i) {
        QColor color = m_color;
        color.setAlphaF(float(m_color.alphaF() * spokeOpacity(i, m_lit, m_spokes)));
        painter->save();
        painter->translate(w / 2, h / 2);
        painter->rotate(i * 360.0 / m_spokes);
        painter->setBrush(color);
        painter->drawRoundedRect(bar, barWidth / 2, barWidth / 2);
        painter->restore();
    }
}
