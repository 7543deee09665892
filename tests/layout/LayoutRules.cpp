/*
 * Checks a live Qt Quick scene against layout, glyph, contrast, language and focus rules, and
 * returns each breach as a Finding. shownItems walks the tree into a flat list of visible items,
 * which the geometry, glyph, language and contrast checks read without changing the scene. The
 * focus check moves focus and the tab check sends Tab keys, so each leaves the window's focus
 * somewhere else. Everything is measured in scene coordinates, with image pixels reached through
 * the device pixel ratio. visibleRect is the shared measure of what can be seen, and fileOf and
 * describe name the culprit in each finding.
 */
#include "LayoutRules.h"

#include <Foundation/StringTables.h>

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace LayoutRules {

namespace {

// Tolerance in scene pixels, so that rounding and fractional positions do not count as a cut, an
// overlap or an overflow.
constexpr double slack = 1.5;
// Text.ElideNone, Text.NoWrap, Text.PlainText, Text.AlignRight, Text.AlignHCenter
constexpr int elideNone = 3;
constexpr int plainText = 0;
constexpr int alignRight = 2;
constexpr int alignHCenter = 4;

// Types are matched by class name through the meta-object, so Qt's private item headers are not
// needed. QML types derived from these match too.
bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// A symbol drawn as a glyph: a picture, not words, so it needs the 3:1 of
// icons rather than the 4.5:1 of text.
bool isSymbol(const QQuickItem *item)
{
    // A type defined in QML gets a class name with a generated suffix, which inherits() could not
    // match exactly. The prefix is therefore compared at each level of the class chain, which also
    // finds types built on the symbol.
    for (const QMetaObject *type = item->metaObject(); type; type = type->superClass()) {
        if (QByteArray(type->className()).startsWith("SymbolIcon_QML"))
            return true;
    }
    return false;
}

bool isFlickable(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

// For a rotated item this is the bounding box of its corners, which can be larger than the item
// itself.
QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// opacity() gives an item's own value, while the scene multiplies it down the tree: 0.5 inside a
// parent of 0.5 draws at 0.25.
double effectiveOpacity(const QQuickItem *item)
{
    double opacity = 1.0;
    for (const QQuickItem *at = item; at; at = at->parentItem())
        opacity *= at->opacity();
    return opacity;
}

// A web page's view, or an item inside one.
bool inWebPage(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickWebEngineView"))
            return true;
    }
    return false;
}

// Strict: an item is not its own ancestor, which callers have to allow for when the two may be the
// same.
bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (at == ancestor)
            return true;
    }
    return false;
}

// The Flickable `item` is scrolled by, whose content holds it.
const QQuickItem *scrollingParent(const QQuickItem *item)
{
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (isFlickable(at))
            return at;
    }
    return nullptr;
}

// Markup is reduced to the words a reader sees, so tags do not end up in glyph lookups or text
// comparisons. Format 2 is Qt's automatic format, where the text counts as rich only if it looks
// like it.
QString shownText(const QQuickItem *item)
{
    QString text = item->property("text").toString();
    const int format = item->property("textFormat").toInt();
    if (item->inherits("QQuickText") && format != plainText && (format != 2 || Qt::mightBeRichText(text)))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// Lists a parent before its children. `opacity` comes in as the product of all ancestors, and an
// item that is hidden or below 0.05 drops its whole subtree.
bool walk(QQuickItem *item, double opacity, QList<QQuickItem *> &out)
{
    opacity *= item->opacity();
    if (!item->isVisible() || opacity < 0.05)
        return false;
    // An item with nothing to see is left out, but its children are still visited: they may be
    // drawn outside its box, as with a zero-sized container.
    if (!visibleRect(item).isEmpty())
        out.append(item);
    QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        walk(child, opacity, out);
    return true;
}

Finding finding(Rule rule, const QQuickItem *item, const QString &detail)
{
    return Finding{rule, fileOf(item), describe(item), detail};
}

QString rectText(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool overlaps(const QRectF &a, const QRectF &b)
{
    // Both sides of the shared area must exceed the slack, so neighbours that touch or share a
    // border of one pixel do not overlap.
    const QRectF both = a.intersected(b);
    return both.width() > slack && both.height() > slack;
}

// The most common colour on the rim of `r` in `image`.
QRgb colourAround(const QImage &image, QRect r)
{
    // Clipping keeps pixel() within the image. If nothing remains, no bucket is filled and the
    // result is white.
    r = r.intersected(image.rect());
    QHash<int, QList<QRgb>> buckets;
    auto add = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        // Each channel keeps its top 5 bits, so 8 neighbouring values share a bucket: 200 and 207
        // both give 25, while 208 gives 26. Slight gradients and antialiasing then still count as
        // one colour.
        buckets[((qRed(p) >> 3) << 10) | ((qGreen(p) >> 3) << 5) | (qBlue(p) >> 3)].append(p);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        add(x, r.top());
        add(x, r.bottom());
    }
    // The corners were taken with the top and bottom rows, so the sides start one pixel in and
    // stop one short.
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        add(r.left(), y);
        add(r.right(), y);
    }
    const QList<QRgb> *most = nullptr;
    for (auto it = buckets.cbegin(); it != buckets.cend(); ++it) {
        if (!most || it->size() > most->size())
            most = &*it;
    }
    if (!most)
        return qRgb(255, 255, 255);
    // The result is the mean of the winning bucket's real pixels, not the rounded bucket value,
    // which would shift the contrast ratio.
    long red = 0, green = 0, blue = 0;
    for (const QRgb p : *most) {
        red += qRed(p);
        green += qGreen(p);
        blue += qBlue(p);
    }
    const long n = most->size();
    return qRgb(int(red / n), int(green / n), int(blue / n));
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. The channels are made
// linear before they are weighted, because sRGB values are not proportional to light.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Where a text item draws its text (in scene coordinates), as its alignment
// places it in its box, with a margin of 2 pixels.
QRectF inkRect(const QQuickItem *item)
{
    constexpr int alignBottom = 0x40;
    constexpr int alignVCenter = 0x80;
    // Content larger than the box is limited to the box, which keeps the offsets below from going
    // negative.
    const double width = std::min(item->property("contentWidth").toDouble(), item->width());
    const double height = std::min(item->property("contentHeight").toDouble(), item->height());
    if (width <= 0 || height <= 0)
        return sceneRect(item);
    // The effective alignment takes mirroring for right-to-left layouts into account. Items
    // without that property fall back to the one that was set.
    const QVariant effective = item->property("effectiveHorizontalAlignment");
    const int align = (effective.isValid() ? effective : item->property("horizontalAlignment")).toInt();
    const int vertical = item->property("verticalAlignment").toInt();
    // For a centred text 40 wide in a box of 100, left is 30, and with the margin the ink runs
    // from 28 to 72.
    const double left = align == alignRight ? item->width() - width : align == alignHCenter ? (item->width() - width) / 2 : 0;
    const double top = vertical == alignBottom ? item->height() - height
                       : vertical == alignVCenter ? (item->height() - height) / 2 : 0;
    return item->mapRectToScene(QRectF(left, top, width, height).adjusted(-2, -2, 2, 2));
}

// Lays the text out as Qt would draw it, font fallback included, and looks for glyph index 0,
// which fonts reserve for a missing character.
bool missingGlyph(const QString &text, const QFont &font)
{
    QString laid = text;
    // QTextLayout breaks lines at the line separator. A raw newline would be treated as a
    // character to draw and could be taken for a missing glyph.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    layout.beginLayout();
    // The huge width keeps lines from wrapping, so lines end just at separators. Every line has to
    // be created before the layout ends, or its glyphs would be absent from the runs.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(1e6);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return std::any_of(runs.cbegin(), runs.cend(), [](const QGlyphRun &run) {
        const QList<quint32> glyphs = run.glyphIndexes();
        return std::find(glyphs.cbegin(), glyphs.cend(), 0u) != glyphs.cend();
    });
}

// Whether `item` lies across the window's edge along an axis no flickable
// holding it scrolls (along one that does, it scrolls into view).
bool acrossWindow(const QQuickItem *item)
{
    const QQuickWindow *window = item->window();
    if (!window)
        return false;
    // An axis is free once one flickable on the way up has content larger than itself along it.
    // The other axis is still checked, so a vertical list does not excuse an item that is too
    // wide.
    bool freeX = false;
    bool freeY = false;
    for (const QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (isFlickable(at)) {
            freeX = freeX || at->property("contentWidth").toDouble() > at->width() + slack;
            freeY = freeY || at->property("contentHeight").toDouble() > at->height() + slack;
        }
    }
    const QRectF own = sceneRect(item);
    const QRectF area(QPointF(), window->size());
    return (!freeX && (own.left() < area.left() - slack || own.right() > area.right() + slack))
        || (!freeY && (own.top() < area.top() - slack || own.bottom() > area.bottom() + slack));
}

bool changed(const QImage &before, const QImage &after, const QRect &area)
{
    int differing = 0;
    // Limiting the area to both images allows for a margin that reaches past the window and for
    // frames of different size.
    const QRect r = area.intersected(before.rect()).intersected(after.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            // The counter rises just for pixels whose three channel differences add up to more
            // than 24, and the fourth such pixel decides. A faint shift in colour or a few stray
            // pixels are not a visible change.
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24
                && ++differing > 3)
                return true;
        }
    }
    return false;
}

} // namespace

QString ruleName(Rule rule)
{
    switch (rule) {
    case Rule::Cut:
        return QStringLiteral("text cut without an ellipsis");
    case Rule::Overlap:
        return QStringLiteral("controls overlap");
    case Rule::Outside:
        return QStringLiteral("control outside its parent's visible area, or anything across the window's edge");
    case Rule::Glyph:
        return QStringLiteral("glyph in no font");
    case Rule::Contrast:
        return QStringLiteral("text contrast below 4.5:1 (a symbol 3:1)");
    case Rule::FocusUnseen:
        return QStringLiteral("focus shows no change");
    case Rule::TabUnreachable:
        return QStringLiteral("Tab never reaches the control");
    case Rule::TabOffScreen:
        return QStringLiteral("Tab walks off screen");
    case Rule::English:
        return QStringLiteral("English text where the language has its own");
    }
    return {};
}

// Climbs to the nearest item that has a QML context, since items created in C++ may have none.
// Returns an empty string if no item up to the root has one.
QString fileOf(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        const QQmlContext *context = qmlContext(at);
        if (!context)
            continue;
        QString path = context->baseUrl().path();
        // The 8 is the length of the marker with both slashes, so the result is a path relative to
        // that folder. A path without the marker is returned whole.
        const qsizetype area = path.indexOf(QLatin1String("/Vorlix/"));
        return area >= 0 ? path.mid(area + 8) : path;
    }
    return {};
}

// Builds a label such as Text in #sidebar "Save": the class name without Qt's prefix and the
// generated suffix, then a name, then the text if there is one.
QString describe(const QQuickItem *item)
{
    QString type = QString::fromLatin1(item->metaObject()->className());
    type = type.section(QLatin1String("_QML"), 0, 0).remove(QLatin1String("QQuick"));
    QString named;
    // The search starts at the item itself, so `named` is its own name or that of the nearest
    // named ancestor. The output tells the two apart: "#name" for its own, " in #name" for an
    // ancestor's.
    for (const QQuickItem *at = item; at && named.isEmpty(); at = at->parentItem())
        named = at->objectName();
    QString text = isText(item) || item->inherits("QQuickAbstractButton") ? shownText(item) : QString();
    if (text.size() > 40)
        text = text.left(39) + QChar(0x2026);
    QString out = type;
    if (!item->objectName().isEmpty())
        out += QLatin1Char('#') + item->objectName();
    else if (!named.isEmpty())
        out += QStringLiteral(" in #") + named;
    if (!text.isEmpty())
        out += QStringLiteral(" \"") + text + QLatin1Char('"');
    return out;
}

// What remains of the item after the window and each clipping ancestor have cut it. An item
// without a window, or with half a pixel or less left in either direction, gives an empty
// rectangle, which callers test with isEmpty().
QRectF visibleRect(const QQuickItem *item)
{
    const QQuickWindow *window = item->window();
    if (!window)
        return {};
    QRectF shown = sceneRect(item).intersected(QRectF(QPointF(), window->size()));
    for (const QQuickItem *at = item->parentItem(); at && !shown.isEmpty(); at = at->parentItem()) {
        // A flickable counts as a clip even when its clip property is off, because content
        // scrolled beyond it is not meant to be seen.
        if (at->clip() || isFlickable(at))
            shown = shown.intersected(sceneRect(at));
    }
    return shown.width() > 0.5 && shown.height() > 0.5 ? shown : QRectF();
}

QList<QQuickItem *> shownItems(QQuickItem *root)
{
    QList<QQuickItem *> out;
    // walk expects the opacity of everything above its first item, so a root inside a faded parent
    // is judged by what is really drawn.
    double opacity = 1.0;
    for (const QQuickItem *at = root->parentItem(); at; at = at->parentItem())
        opacity *= at->opacity();
    walk(root, opacity, out);
    return out;
}

// Disabled items are not controls here, so they take no part in the overlap and outside checks.
// Items of other types count as soon as they accept Tab focus.
bool isControl(const QQuickItem *item)
{
    return item->isEnabled()
        && (item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput")
            || item->inherits("QQuickTextEdit") || item->inherits("QQuickComboBox") || item->inherits("QQuickSlider")
            || item->inherits("QQuickSpinBox") || item->activeFocusOnTab());
}

QList<QQuickItem *> tabStops(const QList<QQuickItem *> &shown)
{
    QList<QQuickItem *> out;
    for (QQuickItem *item : shown) {
        if (item->activeFocusOnTab() && item->isEnabled())
            out.append(item);
    }
    return out;
}

// Unlike tabStops, this walks the tree itself and does not ask for a visible rectangle, so stops
// scrolled out of view are included. Hidden or nearly transparent items end the descent along with
// their children.
QList<QQuickItem *> allTabStops(QQuickItem *root)
{
    QList<QQuickItem *> out;
    if (!root->isVisible() || root->opacity() < 0.05)
        return out;
    if (root->activeFocusOnTab() && root->isEnabled())
        out.append(root);
    for (QQuickItem *child : root->childItems())
        out += allTabStops(child);
    return out;
}

// Runs four passes: cut texts, overlaps, controls outside a clipping ancestor, and items across
// the window's edge. `shown` is expected to hold items with a visible part, as shownItems returns
// them.
QList<Finding> checkGeometry(const QList<QQuickItem *> &shown)
{
    QList<Finding> out;
    const QSet<const QQuickItem *> shownSet(shown.cbegin(), shown.cend());
    QList<QQuickItem *> controls;
    for (QQuickItem *item : shown) {
        if (isControl(item))
            controls.append(item);
        if (!item->inherits("QQuickText") || shownText(item).trimmed().isEmpty())
            continue;
        const int elide = item->property("elide").toInt();
        const double contentWidth = item->property("contentWidth").toDouble();
        const double contentHeight = item->property("contentHeight").toDouble();
        // Text with an ellipsis tells the reader that something is left out, so just text without
        // eliding is tested. The tests go from the clearest sign to the weakest, and a text gets
        // one finding at most.
        if (elide == elideNone) {
            if (item->property("truncated").toBool())
                out.append(finding(Rule::Cut, item, QStringLiteral("lines dropped")));
            else if (contentWidth > item->width() + slack)
                out.append(finding(Rule::Cut, item, QStringLiteral("needs %1 px, has %2").arg(contentWidth).arg(item->width())));
            else if (contentHeight > std::max(item->height() * 1.5, item->height() + 8))
                out.append(finding(Rule::Cut, item, QStringLiteral("needs %1 px high, has %2").arg(contentHeight).arg(item->height())));
            else {
                // The text fits its box: is the box cut across by a parent?
                const double drawn = std::min(contentWidth, item->width());
                const int align = item->property("horizontalAlignment").toInt();
                const double left = align == alignRight ? item->width() - drawn
                                    : align == alignHCenter ? (item->width() - drawn) / 2 : 0;
                // The drawn part is compared, not the box, since a parent may cut away empty space
                // harmlessly. Left-aligned text 50 wide in a box of 200 is fine when the parent
                // ends at 120; text 150 wide is cut.
                const QRectF ink = item->mapRectToScene(QRectF(left, 0, drawn, item->height()));
                const QRectF view = visibleRect(item);
                const QQuickItem *scroller = scrollingParent(item);
                const bool scrollsSideways = scroller && scroller->property("contentWidth").toDouble() > scroller->width() + slack;
                if (!scrollsSideways && (ink.left() < view.left() - slack || ink.right() > view.right() + slack))
                    out.append(finding(Rule::Cut, item, QStringLiteral("drawn %1, shown %2").arg(rectText(ink), rectText(view))));
            }
        }
    }

    // Two controls in the same layout can meet in both overlap passes. Pairs are stored with the
    // lower address first, so either order counts as the same pair and is reported once.
    QSet<QPair<const QQuickItem *, const QQuickItem *>> reported;
    auto overlap = [&](const QQuickItem *a, const QQuickItem *b, const QRectF &ra, const QRectF &rb) {
        if (a > b)
            std::swap(a, b);
        const QPair<const QQuickItem *, const QQuickItem *> pair(a, b);
        if (reported.contains(pair))
            return;
        reported.insert(pair);
        out.append(Finding{Rule::Overlap, fileOf(a), describe(a) + QStringLiteral(" and ") + describe(b),
                           rectText(ra) + QStringLiteral(" / ") + rectText(rb)});
    };
    // Children of a layout should not overlap whatever their type, so this pass compares full
    // boxes and includes items that are not controls. Children collapsed to the slack or less are
    // ignored.
    for (const QQuickItem *layout : shown) {
        if (!layout->inherits("QQuickLayout"))
            continue;
        QList<const QQuickItem *> children;
        for (const QQuickItem *child : layout->childItems()) {
            if (shownSet.contains(child) && child->width() > slack && child->height() > slack)
                children.append(child);
        }
        for (qsizetype i = 0; i < children.size(); ++i) {
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                const QRectF a = sceneRect(children[i]);
                const QRectF b = sceneRect(children[j]);
                if (overlaps(a, b))
                    overlap(children[i], children[j], a, b);
            }
        }
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            // A control nested in another, such as a button inside a combo box, covers it by
            // design.
            if (isAncestor(controls[i], controls[j]) || isAncestor(controls[j], controls[i]))
                continue;
            // A page of web content (the terminal) is the backdrop of what is
            // laid over it on purpose (the awaiting card): no overlap of controls.
            if (inWebPage(controls[i]) || inWebPage(controls[j]))
                continue;
            // The visible parts are compared here, not the full boxes: a row scrolled beneath a
            // header overlaps it on paper, but the flickable has already cut it off.
            const QRectF a = visibleRect(controls[i]);
            const QRectF b = visibleRect(controls[j]);
            if (overlaps(a, b))
                overlap(controls[i], controls[j], a, b);
        }
    }

    for (const QQuickItem *control : controls) {
        const QRectF own = sceneRect(control);
        const QQuickItem *cutBy = nullptr;
        bool freeX = false;
        bool freeY = false;
        for (const QQuickItem *at = control->parentItem(); at && !cutBy; at = at->parentItem()) {
            const QRectF parent = sceneRect(at);
            if (isFlickable(at)) {
                // The free axes are updated before the cut test, so a flickable does not cut along
                // an axis it scrolls, and neither do the ancestors above it. With a width of 300
                // and a contentWidth of 900, a control at x 500 can be scrolled to and is not
                // reported.
                freeX = freeX || at->property("contentWidth").toDouble() > at->width() + slack;
                freeY = freeY || at->property("contentHeight").toDouble() > at->height() + slack;
            }
            // A layout does not clip, yet it counts as a boundary for its direct children, because
            // a child beyond it did not fit. The first ancestor that cuts ends the climb and is
            // the one named.
            const bool cuts = isFlickable(at) || at->clip() || (at == control->parentItem() && at->inherits("QQuickLayout"));
            if (cuts && ((!freeX && (own.left() < parent.left() - slack || own.right() > parent.right() + slack))
                         || (!freeY && (own.top() < parent.top() - slack || own.bottom() > parent.bottom() + slack))))
                cutBy = at;
        }
        if (cutBy)
            out.append(finding(Rule::Outside, control,
                               QStringLiteral("%1 outside %2 %3").arg(rectText(own), describe(cutBy), rectText(sceneRect(cutBy)))));
    }

    // Whatever is drawn across the window's edge (a control, a card, a column
    // laid wider than the window), named once: the outermost item that is.
    for (const QQuickItem *item : shown) {
        if (!acrossWindow(item))
            continue;
        const QQuickItem *parent = item->parentItem();
        // The parent must itself be in the list to take over the report; otherwise no finding
        // would name the overflow.
        if (parent && shownSet.contains(parent) && acrossWindow(parent))
            continue;
        out.append(finding(Rule::Outside, item,
                           QStringLiteral("%1 across the window's edge").arg(rectText(sceneRect(item)))));
    }
    return out;
}

// `checked` belongs to the caller and is added to, so a set kept between calls reports each pair
// of font and text once, however many screens show it.
QList<Finding> checkGlyphs(const QList<QQuickItem *> &shown, QSet<QString> &checked)
{
    QList<Finding> out;
    for (const QQuickItem *item : shown) {
        if (!isText(item))
            continue;
        const QString text = shownText(item);
        const QFont font = item->property("font").value<QFont>();
        const QString key = font.key() + QChar(0x1f) + text;
        if (text.trimmed().isEmpty() || checked.contains(key))
            continue;
        checked.insert(key);
        if (!missingGlyph(text, font))
            continue;
        // The whole text is known to fail by now, so its characters are tried one at a time to
        // name the missing ones. UCS-4 keeps characters beyond the 16-bit range whole, and spaces
        // and control characters are skipped.
        QStringList missing;
        QSet<uint> looked;
        for (const uint c : text.toUcs4()) {
            const char32_t one[] = {char32_t(c)};
            if (c > 0x20 && !looked.contains(c) && missingGlyph(QString::fromUcs4(one, 1), font))
                missing << QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
            looked.insert(c);
        }
        out.append(finding(Rule::Glyph, item, font.family() + QStringLiteral(" lacks ") + missing.join(QLatin1Char(' '))));
    }
    return out;
}

// Maps a piece of English text to its table key, for texts that should not appear in `language`.
// Entries whose translation equals the English are left out. If two entries give the same piece,
// the later one replaces the earlier.
QHash<QString, QString> englishOnlyTexts(const QString &language)
{
    QHash<QString, QString> out;
    if (language == QLatin1String("en"))
        return out;
    const StringTables tables(StringTables::resourceFolders());
    // A text the language's own tables use somewhere is its own word (a name, "OK").
    QSet<QString> ownTexts;
    // Collected from all folders before any English table is read, so a word used in one folder's
    // table also excuses the same word in another.
    for (const QString &folder : StringTables::resourceFolders())
        if (const auto table = StringTables::load(folder + QLatin1Char('/') + language + QStringLiteral(".json")))
            for (const QString &text : *table)
                ownTexts.insert(text.trimmed());
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+\\$)?(@|d|ld|lld|s)"));
    for (const QString &folder : StringTables::resourceFolders()) {
        const std::shared_ptr<const StringTables::Table> english = StringTables::load(folder + QStringLiteral("/en.json"));
        if (!english)
            continue;
        for (auto entry = english->cbegin(); entry != english->cend(); ++entry) {
            const std::optional<QString> own = tables.text(language, entry.key());
            if (own && *own == entry.value())
                continue;
            // The longest part between placeholders names the text.
            QString longest;
            // On screen the placeholders are filled in, so the whole entry would not be found.
            // "Delete %d files now" splits into "Delete" and "files now", and the longer "files
            // now" is kept; of equal lengths the first stays.
            for (const QString &part : entry.value().split(placeholder))
                if (part.trimmed().size() > longest.size())
                    longest = part.trimmed();
            // Words, not a symbol or a name alone.
            if (longest.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))) && longest.size() >= 3
                && !ownTexts.contains(longest) && !ownTexts.contains(entry.value().trimmed()))
                out.insert(longest, entry.key());
        }
    }
    return out;
}

// An empty map, as English itself gives, ends the check at once.
QList<Finding> checkLanguage(const QList<QQuickItem *> &shown, const QHash<QString, QString> &englishOnly)
{
    QList<Finding> out;
    if (englishOnly.isEmpty())
        return out;
    for (const QQuickItem *item : shown) {
        QStringList texts;
        if (isText(item))
            texts << shownText(item);
        const QString placeholderText = item->property("placeholderText").toString();
        if (!placeholderText.isEmpty())
            texts << placeholderText;
        for (const QString &raw : std::as_const(texts)) {
            const QString text = raw.trimmed();
            if (text.isEmpty())
                continue;
            // An exact match is tried first. A piece of a longer text counts if it has at least
            // two spaces, because short pieces could turn up in another language by chance: "files
            // now" is not searched for inside a text, while "were moved to the trash" is.
            QString key = englishOnly.value(text);
            if (key.isEmpty()) {
                for (auto phrase = englishOnly.cbegin(); phrase != englishOnly.cend() && key.isEmpty(); ++phrase)
                    if (phrase.key().count(QLatin1Char(' ')) >= 2 && text.contains(phrase.key()))
                        key = phrase.value();
            }
            if (!key.isEmpty())
                out.append(finding(Rule::English, item, QStringLiteral("\"%1\" (%2)").arg(text.left(80), key)));
        }
    }
    return out;
}

// The WCAG ratio, from 1 for equal colours to 21 for black on white (1.05 / 0.05). The order of
// the arguments does not matter.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `image` must show the scene as it is now, since positions come from the items and background
// colours from the picture. Disabled text is skipped, as WCAG exempts inactive controls.
QList<Finding> checkContrast(const QList<QQuickItem *> &shown, const QImage &image)
{
    QList<Finding> out;
    const double scale = image.devicePixelRatio();
    for (const QQuickItem *item : shown) {
        if (!isText(item) || !item->isEnabled() || shownText(item).trimmed().isEmpty())
            continue;
        // The text colour is taken from the item, because antialiasing mixes the pixels of thin
        // strokes with the background and the picture seldom holds the pure colour.
        const QColor colour = item->property("color").value<QColor>();
        const double alpha = colour.alphaF() * effectiveOpacity(item);
        if (alpha < 0.05)
            continue;
        const QRectF view = visibleRect(item);
        if (view.width() < 4 || view.height() < 4)
            continue;
        // What lies under the text is read just around its ink, not at the
        // edge of its box: a symbol filling a button lies inside the
        // button's border or focus ring.
        const QRectF ink = inkRect(item).intersected(view);
        const QRectF around = ink.width() >= 4 && ink.height() >= 4 ? ink : view;
        // QRect's corners are inclusive, hence the minus 1: at scale 2, a span from 10 to 20
        // becomes pixels 20 to 39.
        const QRect pixels(QPoint(int(around.left() * scale), int(around.top() * scale)),
                           QPoint(int(around.right() * scale) - 1, int(around.bottom() * scale) - 1));
        const QRgb under = colourAround(image, pixels);
        // Blends the text colour over the background as the scene does. Black at alpha 0.5 on
        // white gives 127 per channel, about 4.0:1, which fails for text but passes for a symbol.
        const QRgb drawn = qRgb(int(qRed(under) * (1 - alpha) + colour.red() * alpha),
                                int(qGreen(under) * (1 - alpha) + colour.green() * alpha),
                                int(qBlue(under) * (1 - alpha) + colour.blue() * alpha));
        const double ratio = contrast(drawn, under);
        if (ratio < (isSymbol(item) ? 3.0 : 4.5))
            out.append(finding(Rule::Contrast, item,
                               QStringLiteral("%1:1, %2 on %3").arg(ratio, 0, 'f', 2).arg(QColor(drawn).name(), QColor(under).name())));
    }
    return out;
}

// Focuses each stop in turn and compares the picture around it with the previous frame. `grab`
// must return the window as currently drawn.
QList<Finding> checkFocusShown(QQuickWindow *window, const QList<QQuickItem *> &stops,
                               const std::function<QImage()> &grab)
{
    QList<Finding> out;
    // Focus starts on none of them.
    if (QQuickItem *focused = window->activeFocusItem())
        focused->setFocus(false);
    // Taken after focus is cleared, or the first stop might already show its mark and seem
    // unchanged.
    QImage before = grab();
    // Lists make and drop their rows as focus scrolls them.
    const QList<QPointer<QQuickItem>> all(stops.cbegin(), stops.cend());
    for (const QPointer<QQuickItem> &stop : all) {
        if (!stop || !stop->isVisible())
            continue;
        // Tab is given as the reason because many controls draw their focus ring just for keyboard
        // focus. Handlers run inside this call and inside grab(), so the weak pointer is tested
        // again after each.
        stop->forceActiveFocus(Qt::TabFocusReason);
        if (!stop || !stop->hasActiveFocus())
            continue;
        const QImage after = grab();
        if (!stop)
            continue;
        // Read after focusing, since focus may have scrolled the stop to a new place. The margin
        // of 4 pixels takes in a ring drawn outside the item.
        const QRectF shown = visibleRect(stop);
        const QRectF area = shown.adjusted(-4, -4, 4, 4);
        const double scale = after.devicePixelRatio();
        const QRect pixels(int(area.x() * scale), int(area.y() * scale), int(area.width() * scale), int(area.height() * scale));
        if (!shown.isEmpty() && !changed(before, after, pixels))
            out.append(finding(Rule::FocusUnseen, stop, rectText(area)));
        // The next stop is compared with this frame, so scrolling caused by this one is not taken
        // for the next one's focus mark.
        before = after;
    }
    Q_UNUSED(window);
    return out;
}

// Presses Tab through the window and records where focus lands, then looks for stops it missed.
// The item focused at the start counts as visited.
QList<Finding> checkTabOrder(QQuickWindow *window, QQuickItem *root, const QList<QQuickItem *> &stops)
{
    QList<Finding> out;
    // Lists make and drop their rows as focus scrolls them: hold every item weakly.
    const QList<QPointer<QQuickItem>> all(stops.cbegin(), stops.cend());
    QList<QPointer<QQuickItem>> visited;
    QPointer<QQuickItem> first;
    QPointer<QQuickItem> last = window->activeFocusItem();
    if (last)
        visited.append(last);
    int stuck = 0;
    // Ends when focus returns to the first item reached, when two presses in a row move nothing,
    // or after 300 presses. Starting on A with B and C after it, the walk visits B, C and A and
    // stops at B.
    for (int step = 0; step < 300; ++step) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *now = window->activeFocusItem();
        if (!now || now == last) {
            if (++stuck >= 2)
                break;
            continue;
        }
        stuck = 0;
        last = now;
        if (now == first)
            break;
        if (!first)
            first = now;
        visited.append(now);
        // Focus outside `root` still counts as visited and keeps the walk going, but its position
        // is not judged.
        if (!isAncestor(root, now))
            continue;
        const QRectF own = sceneRect(now);
        const QRectF view = visibleRect(now);
        // At least half of the item's area must be visible: for a control of 100 by 40, a shown
        // part of 100 by 15 is reported. An item without area passes, as 0 is not less than 0.
        if (view.width() * view.height() < 0.5 * own.width() * own.height())
            out.append(finding(Rule::TabOffScreen, now, QStringLiteral("focus at %1, shown %2").arg(rectText(own), rectText(view))));
    }
    for (const QPointer<QQuickItem> &stop : all) {
        if (!stop || !stop->isVisible())
            continue;
        // A stop also counts as reached when focus lands on something inside it, as with a control
        // that hands focus to its inner text field.
        const bool reached = std::any_of(visited.cbegin(), visited.cend(), [&stop](const QPointer<QQuickItem> &focused) {
            return focused && (focused == stop || isAncestor(stop, focused));
        });
        if (!reached)
            out.append(finding(Rule::TabUnreachable, stop, QString()));
    }
    return out;
}

} // namespace LayoutRules
