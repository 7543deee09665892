#pragma once

#include "SystemAppearance.h"

// In-memory double: the test sets the colour scheme and the change signal follows.
class FakeSystemAppearance final : public SystemAppearance {
    Q_OBJECT
public:
    using SystemAppearance::SystemAppearance;

    std::optional<uint> colorScheme() const override { return m_value; }
    void setColorScheme(std::optional<uint> value)
    {
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT colorSchemeChanged();
    }

private:
    std::optional<uint> m_value;
};
