#pragma once

#include <QByteArray>

#include <optional>

// One history stream of a terminal view (the scroll-back after a ready frame,
// or one older page) collected for the hard-wrap joiner while
// de-hard-wrapping is on: the page gets it joined, as one chunk, when the
// stream ends. It holds at most `capacity` bytes; a stream that outgrows it
// goes to the page as it came, unjoined: what was collected at once, the rest
// chunk by chunk as it arrives.
class HistoryJoinBuffer {
public:
    // Far beyond a pane's usual scroll-back, small enough to join in a moment.
    static constexpr qsizetype defaultCapacity = 4 * 1024 * 1024;

    explicit HistoryJoinBuffer(qsizetype capacity = defaultCapacity) : m_capacity(capacity) {}

    // A stream is under way (collected or passed through); false between streams.
    bool isOpen() const { return m_mode != Mode::closed; }
    bool isCollecting() const { return m_mode == Mode::collecting; }
    // Collects the stream from its next chunk on (nothing when a stream is under way).
    void collect();
    // One chunk of the stream: the bytes for the page now, none while they are held.
    std::optional<QByteArray> add(const QByteArray &chunk);
    // The stream ended: the bytes to join, none when nothing was collected or
    // the stream was passed through. The buffer is ready for the next stream.
    std::optional<QByteArray> finish();
    // Drops whatever the buffer holds (a new attach).
    void reset();

private:
    enum class Mode { closed, collecting, passing };

    qsizetype m_capacity;
    Mode m_mode = Mode::closed;
    QByteArray m_collected;
};
