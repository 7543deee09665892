#pragma once

#include "RelayMacRecoveryCandidate.h"

#include <QList>

#include <exception>

// Thrown by pairInit when the account already has Macs and this one must
// replace one of them; the candidates are in the relay's order, never empty.
class RelayMacReplacementRequired : public std::exception {
public:
    explicit RelayMacReplacementRequired(QList<RelayMacRecoveryCandidate> candidates)
        : m_candidates(std::move(candidates))
    {
    }

    const QList<RelayMacRecoveryCandidate> &candidates() const { return m_candidates; }
    const char *what() const noexcept override { return "phone_pairing_required"; }

private:
    QList<RelayMacRecoveryCandidate> m_candidates;
};
