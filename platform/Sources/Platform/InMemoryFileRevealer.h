#pragma once

#include "FileRevealer.h"

#include <QStringList>

// Records the files it is asked to show (tests).
class InMemoryFileRevealer final : public FileRevealer {
public:
    explicit InMemoryFileRevealer(bool succeeds = true) : m_succeeds(succeeds) {}
    bool reveal(const QString &path) override
    {
        m_revealed << path;
        return m_succeeds;
    }
    const QStringList &revealed() const { return m_revealed; }

private:
    bool m_succeeds;
    QStringList m_revealed;
};
