/*
 * Picks the tokens by testing the states in a fixed order, where the first match wins.
 */
#include "GlassButtonStyle.h"

GlassButtonStyle::Fill GlassButtonStyle::fillFor(Kind kind, bool enabled, bool pressed, bool hovering)
{
    if (kind == Prominent)
        return enabled ? AccentFill : HoverFill;
    // Comes before the hover test because a button pressed by a pointer is hovered too, and would
    // otherwise get the hover look.
    if (pressed)
        return AccentTintFill;
    // Hovering takes the PressedFill token; a press takes the accent tint above.
    if (enabled && hovering)
        return PressedFill;
    return HoverFill;
}

GlassButtonStyle::Border GlassButtonStyle::borderFor(Kind kind, bool pressed)
{
    if (kind == Prominent)
        return NoBorder;
    return pressed ? AccentBorder : HairlineBorder;
}

GlassButtonStyle::Foreground GlassButtonStyle::foregroundFor(Kind kind, bool enabled)
{
    if (!enabled)
        return MutedForeground;
    return kind == Quiet ? PrimaryForeground : BaseForeground;
}
