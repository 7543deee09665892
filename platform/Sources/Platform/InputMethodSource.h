#pragma once

#include <QObject>
#include <QString>

// Whether the keyboard currently types through an input method (a composing
// engine such as Anthy, Mozc, Pinyin or Hangul) rather than a plain layout,
// and the current source's name for diagnostics. Reads are non-blocking:
// they answer from the last value the platform reported; `refresh` asks again.
class InputMethodSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~InputMethodSource() override = default;

    virtual bool isInputMethod() const = 0;
    // "?" when unknown.
    virtual QString sourceId() const = 0;
    // Asks the platform again; `changed` follows when the answer differs.
    virtual void refresh() = 0;

Q_SIGNALS:
    void changed();
};
