#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One open question whether to copy a large folder into a pane's uploads:
// its texts, and the user's answer, given once.
class LargeFolderQuestion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Asked by the file-drop handler")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString body READ body CONSTANT)
    Q_PROPERTY(QString copyLabel READ copyLabel CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
public:
    LargeFolderQuestion(QString title, QString body, QString copyLabel, QString cancelLabel, QObject *parent = nullptr)
        : QObject(parent), m_title(std::move(title)), m_body(std::move(body)), m_copyLabel(std::move(copyLabel)),
          m_cancelLabel(std::move(cancelLabel))
    {
    }

    const QString &title() const { return m_title; }
    const QString &body() const { return m_body; }
    const QString &copyLabel() const { return m_copyLabel; }
    const QString &cancelLabel() const { return m_cancelLabel; }
    bool isAnswered() const { return m_answer.has_value(); }
    // Copy (true) or not; none before the answer.
    std::optional<bool> givenAnswer() const { return m_answer; }

    // The first answer counts; later ones are ignored.
    Q_INVOKABLE void answer(bool copy)
    {
        if (m_answer)
            return;
        m_answer = copy;
        Q_EMIT answered(copy);
    }

Q_SIGNALS:
    void answered(bool copy);

private:
    QString m_title;
    QString m_body;
    QString m_copyLabel;
    QString m_cancelLabel;
    std::optional<bool> m_answer;
};
