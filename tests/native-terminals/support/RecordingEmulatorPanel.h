#pragma once

#include <NativeTerminals/EmulatorPanel.h>

#include <QList>
#include <QPointer>

class ScrollingEmulatorView;

// Test double of a panel: no window, a terminal view of its own, and a record
// of what the manager asked of it.
class RecordingEmulatorPanel final : public EmulatorPanel {
    Q_OBJECT
public:
    RecordingEmulatorPanel();
    ~RecordingEmulatorPanel() override;

    ScrollingEmulatorView *terminalView() const override { return m_view; }
    QString title() const override { return m_title; }
    void setTitle(const QString &title) override { m_title = title; }
    QString subtitle() const override { return m_subtitle; }
    void setSubtitle(const QString &subtitle) override { m_subtitle = subtitle; }
    void placeCascaded(int openPanels) override { m_cascadeIndex = openPanels; }
    void present() override { ++m_presented; }
    void close() override;
    void clearContent() override { m_cleared = true; }

    int cascadeIndex() const { return m_cascadeIndex; }
    int presentedCount() const { return m_presented; }
    int closingCount() const { return m_closings; }
    bool cleared() const { return m_cleared; }

private:
    ScrollingEmulatorView *m_view;
    QString m_title;
    QString m_subtitle;
    int m_cascadeIndex = -1;
    int m_presented = 0;
    int m_closings = 0;
    bool m_cleared = false;
};

// Makes RecordingEmulatorPanels and keeps track of them while they live.
class RecordingEmulatorPanelFactory final : public EmulatorPanelFactory {
public:
    std::unique_ptr<EmulatorPanel> createPanel() override;
    int created() const { return m_created; }
    QList<RecordingEmulatorPanel *> livePanels() const;

private:
    int m_created = 0;
    QList<QPointer<RecordingEmulatorPanel>> m_panels;
};
