/*
 * Hands one heading and content block to QML as a read-only value. Each part can be read as a
 * plain string or wrapped in a BoundedText, which is built anew from that string at each read.
 */
#pragma once

#include <UiKit/BoundedText.h>

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One text block of a card or a message's payload, for views: an optional
// heading and optional content. Outside text: show it as plain text.
class CardSectionItem {
    Q_GADGET
    QML_VALUE_TYPE(cardSection)
    Q_PROPERTY(bool hasHeading READ hasHeading)
    Q_PROPERTY(QString heading READ heading)
    Q_PROPERTY(bool hasContent READ hasContent)
    Q_PROPERTY(QString content READ content)
    Q_PROPERTY(BoundedText headingText READ headingText)
    Q_PROPERTY(BoundedText contentText READ contentText)
public:
    CardSectionItem() = default;
    CardSectionItem(std::optional<QString> heading, std::optional<QString> content)
        : m_heading(std::move(heading)), m_content(std::move(content))
    {
    }

    bool hasHeading() const { return m_heading.has_value(); }
    // A missing heading reads as an empty string; hasHeading tells the two apart.
    QString heading() const { return m_heading.value_or(QString()); }
    bool hasContent() const { return m_content.has_value(); }
    QString content() const { return m_content.value_or(QString()); }
    // Goes through heading(), so a missing heading gives a BoundedText of an empty string and the
    // optional is not read while empty.
    BoundedText headingText() const { return BoundedText(heading()); }
    BoundedText contentText() const { return BoundedText(content()); }

    bool operator==(const CardSectionItem &) const = default;

private:
    std::optional<QString> m_heading;
    std::optional<QString> m_content;
};

Q_DECLARE_METATYPE(CardSectionItem)
