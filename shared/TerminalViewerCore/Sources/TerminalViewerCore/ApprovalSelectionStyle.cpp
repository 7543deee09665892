/*
 * Converts approval styles to and from their text form through one shared table, and tells which
 * styles offer a list of answers.
 */
#include "ApprovalSelectionStyle.h"

#include <array>
#include <utility>

namespace {

// Both directions read this table, so each text must stay unique; a new style needs a row and a
// larger array size.
constexpr std::array<std::pair<ApprovalSelectionStyle, const char16_t *>, 7> kStyleRawValues{{
    {ApprovalSelectionStyle::Numbered, u"numbered"},
    {ApprovalSelectionStyle::YesNo, u"yes-no"},
    {ApprovalSelectionStyle::MenuArrow, u"menu-arrow"},
    {ApprovalSelectionStyle::FreeTextPrompt, u"free-text-prompt"},
    {ApprovalSelectionStyle::FreeTextOptions, u"free-text-options"},
    {ApprovalSelectionStyle::CrewSignal, u"zadi-roride"},
    {ApprovalSelectionStyle::Attention, u"attention"},
}};

} // namespace

namespace ApprovalSelectionStyles {

// The match is exact and case-sensitive: "Numbered" gives no value.
std::optional<ApprovalSelectionStyle> fromRaw(QStringView raw)
{
    for (const auto &[style, text] : kStyleRawValues) {
        if (raw == QStringView(text))
            return style;
    }
    return std::nullopt;
}

QString rawValue(ApprovalSelectionStyle style)
{
    for (const auto &[candidate, text] : kStyleRawValues) {
        if (candidate == style)
            return QString::fromUtf16(text);
    }
    return {};
}

bool hasChoices(ApprovalSelectionStyle style)
{
    // Without a default label, compilers can warn when a new style is not handled here.
    switch (style) {
    case ApprovalSelectionStyle::Numbered:
    case ApprovalSelectionStyle::YesNo:
    case ApprovalSelectionStyle::MenuArrow:
    case ApprovalSelectionStyle::FreeTextOptions:
        return true;
    case ApprovalSelectionStyle::FreeTextPrompt:
    case ApprovalSelectionStyle::CrewSignal:
    case ApprovalSelectionStyle::Attention:
        return false;
    }
    return false;
}

} // namespace ApprovalSelectionStyles
