#pragma once

#include <QMetaType>
#include <climits>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A text from outside as a view may lay it out, however long it came: its
// first part (at most `charLimit` characters and `lineLimit` lines, never
// ending inside a character), whether some was left out and how long the
// whole is, and a short head that names it for assistive technology. The
// whole text is kept here (shared, not copied) for opening it elsewhere, and
// never handed to QML: a view lays out `shown` alone.
class BoundedText {
    Q_GADGET
    QML_VALUE_TYPE(boundedText)
    Q_PROPERTY(QString shown READ shown)
    Q_PROPERTY(bool isEmpty READ isEmpty)
    Q_PROPERTY(bool isCut READ isCut)
    Q_PROPERTY(int shownLength READ shownLength)
    Q_PROPERTY(int length READ length)
    Q_PROPERTY(QString accessibleName READ accessibleName)
public:
    // Tens of KB: what a wrapping text lays out in a few milliseconds.
    static constexpr qsizetype kCharLimit = 16 * 1024;
    static constexpr qsizetype kLineLimit = 400;
    // A row of a list shows a line or a few of its texts.
    static constexpr qsizetype kRowLimit = 1000;
    // An accessible name is a sentence or two, not a document.
    static constexpr qsizetype kNameLimit = 300;

    BoundedText() = default;
    explicit BoundedText(const QString &whole, qsizetype charLimit = kCharLimit, qsizetype lineLimit = kLineLimit);

    const QString &shown() const { return m_shown; }
    bool isEmpty() const { return m_whole.isEmpty(); }
    bool isCut() const { return m_shown.size() < m_whole.size(); }
    int shownLength() const { return int(m_shown.size()); }
    int length() const { return int(qMin<qsizetype>(m_whole.size(), INT_MAX)); }
    QString accessibleName() const { return head(m_shown, kNameLimit); }
    const QString &whole() const { return m_whole; }

    // The text's first `charLimit` characters, with "…" when some were left
    // out; never ends inside a character.
    static QString head(const QString &text, qsizetype charLimit);
    // A list row's text: its head of kRowLimit characters.
    static QString row(const QString &text) { return head(text, kRowLimit); }
    // Where a cut at `at` ends without splitting a surrogate pair.
    static qsizetype cutPoint(const QString &text, qsizetype at);

    bool operator==(const BoundedText &) const = default;

private:
    QString m_whole;
    QString m_shown;
};

Q_DECLARE_METATYPE(BoundedText)
