#pragma once

#include "FileOpener.h"

#include <QStringList>

// Records the files it is asked to open (tests).
class InMemoryFileOpener final : public FileOpener {
public:
    explicit InMemoryFileOpener(bool succeeds = true) : m_succeeds(succeeds) {}
    bool open(const QString &path) override
    {
        m_opened << path;
        return m_succeeds;
    }
    const QStringList &opened() const { return m_opened; }

private:
    bool m_succeeds;
    QStringList m_opened;
};
