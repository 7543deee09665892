#pragma once

// The rules a finished surface keeps, checked over a shown window's items
// and the picture grabbed of it: texts are not cut without an ellipsis,
// controls neither overlap nor lie outside what their parents show, nothing
// lies across the window's edge where no scrolling brings it in, every
// glyph is in a font, texts stand out from what lies under them, a control
// that takes focus shows it, Tab reaches every control on screen, and no
// English text shows where the language shown has words of its own.

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace LayoutRules {

enum class Rule { Cut, Overlap, Outside, Glyph, Contrast, FocusUnseen, TabUnreachable, TabOffScreen, English };
QString ruleName(Rule rule);

struct Finding {
    Rule rule;
    // The QML file that declares the item ("TaskBoard/TaskCard.qml").
    QString file;
    // The item: its object name, or its type and text.
    QString object;
    QString detail;
};

// The items under `root` a user sees: shown, not faded out, and at least
// partly inside the window and every clipping or scrolling parent.
QList<QQuickItem *> shownItems(QQuickItem *root);
// The part of `item` (in scene coordinates) its window and parents leave in view.
QRectF visibleRect(const QQuickItem *item);
// Controls a user can press or type into.
bool isControl(const QQuickItem *item);
// Controls Tab should reach: enabled, shown, taking focus by Tab.
QList<QQuickItem *> tabStops(const QList<QQuickItem *> &shown);
// The same under `root`, with those scrolled out of view.
QList<QQuickItem *> allTabStops(QQuickItem *root);

QString fileOf(const QQuickItem *item);
QString describe(const QQuickItem *item);

// Texts cut without an ellipsis; controls overlapping; controls outside what
// their parents show; anything across the window's edge.
QList<Finding> checkGeometry(const QList<QQuickItem *> &shown);
// Characters no font draws. `checked` holds the texts already looked at (by font and text).
QList<Finding> checkGlyphs(const QList<QQuickItem *> &shown, QSet<QString> &checked);
// Texts whose colour is below 4.5:1 against the colour under them in `image`.
QList<Finding> checkContrast(const QList<QQuickItem *> &shown, const QImage &image);
// The app's English texts the tables of `language` word otherwise (or not at
// all): each such text, or its longest part between placeholders, mapped to its key.
QHash<QString, QString> englishOnlyTexts(const QString &language);
// Texts shown that are, or hold a phrase of three words or more of, those texts.
QList<Finding> checkLanguage(const QList<QQuickItem *> &shown, const QHash<QString, QString> &englishOnly);
// Contrast ratio of two opaque colours.
double contrast(QRgb a, QRgb b);

// Each tab stop takes focus in turn; one whose pixels do not change is a finding.
QList<Finding> checkFocusShown(QQuickWindow *window, const QList<QQuickItem *> &stops,
                               const std::function<QImage()> &grab);
// Walks the window with Tab from its first stop: stops never reached, and
// focus landing outside the view.
QList<Finding> checkTabOrder(QQuickWindow *window, QQuickItem *root, const QList<QQuickItem *> &stops);

} // namespace LayoutRules
