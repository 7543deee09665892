/*
 * Keeps the latest pane open and decides by a random draw whether it carries a sample. Each
 * begin() replaces pane, reason and sample together, so a sample never outlives the open it
 * belongs to.
 */
#include "TerminalOpenSelection.h"

#include <QRandomGenerator>

#include <algorithm>

TerminalOpenSelection::TerminalOpenSelection(QString clientBuild, RandomSource random)
    : m_clientBuild(std::move(clientBuild)), m_random(std::move(random))
{
    if (!m_random)
        m_random = [] { return QRandomGenerator::system()->generate64(); };
}

void TerminalOpenSelection::begin(const QString &paneId, const QString &reason, int64_t sampleEvery)
{
    // The tap time is taken first, before any work of the draw.
    TerminalOpenSample sample = TerminalOpenSample::start(reason, m_clientBuild);
    m_selectedPane = paneId;
    m_selectedReason = reason;
    const quint64 n = quint64(std::clamp<int64_t>(sampleEvery, 1, 1000));
    // One result in n, the 0, selects the open; with n = 1 the draw is 0 without using the random
    // source.
    if (boundedDraw(n, m_random) != 0) {
        m_selectedSample.reset();
        return;
    }
    m_selectedSample = std::move(sample);
}

void TerminalOpenSelection::markReported(const QString &openId)
{
    // The id check ignores a late report for an open that has since been replaced.
    if (m_selectedSample && m_selectedSample->openId == openId)
        m_selectedSample->reported = true;
}

quint64 TerminalOpenSelection::boundedDraw(quint64 n, const RandomSource &random)
{
    if (n <= 1)
        return 0;
    // The high 64 bits are the result: for n = 10, a random value of 2^63 gives 5.
    unsigned __int128 product = (unsigned __int128)random() * n;
    quint64 low = quint64(product);
    if (low < n) {
        // Reject the values that would make the low range more likely.
        const quint64 threshold = (0 - n) % n;
        while (low < threshold) {
            product = (unsigned __int128)random() * n;
            low = quint64(product);
        }
    }
    return quint64(product >> 64);
}
