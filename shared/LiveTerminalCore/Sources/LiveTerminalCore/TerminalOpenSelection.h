#pragma once

#include "TerminalOpenSample.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The last pane open the user made and its sample, when it was sampled. The
// pane selection starts it (reason "user_open" or "surface_created"); a
// terminal surface created for a pane reads it. One per app, owned by the
// composition root; main thread only.
class TerminalOpenSelection {
public:
    // A uniform 64-bit random value; the system's generator by default.
    using RandomSource = std::function<quint64()>;

    explicit TerminalOpenSelection(QString clientBuild = QStringLiteral("unknown+unknown"),
                                   RandomSource random = {});

    // Records the pane and reason, and samples one open in `sampleEvery`
    // (clamped into 1...1000).
    void begin(const QString &paneId, const QString &reason, int64_t sampleEvery);

    const std::optional<QString> &selectedPane() const { return m_selectedPane; }
    const std::optional<QString> &selectedReason() const { return m_selectedReason; }
    const std::optional<TerminalOpenSample> &selectedSample() const { return m_selectedSample; }
    // Marks the selected sample reported when it is the one with `openId`.
    void markReported(const QString &openId);

    // An unbiased draw in 0...n-1 from a 64-bit source (multiply-high with
    // rejection of the biased low range); n at least 1.
    static quint64 boundedDraw(quint64 n, const RandomSource &random);

private:
    QString m_clientBuild;
    RandomSource m_random;
    std::optional<QString> m_selectedPane;
    std::optional<QString> m_selectedReason;
    std::optional<TerminalOpenSample> m_selectedSample;
};
