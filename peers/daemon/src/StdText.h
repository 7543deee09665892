#pragma once

#include <QString>

#include <string>

// Text for the JSON library, which takes UTF-8 std::string.
inline std::string stdText(const QString &text)
{
    return text.toStdString();
}
