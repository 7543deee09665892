/*
 * Paints one of a composer's images and asks for a repaint when the composer, its images or the
 * index change.
 */
#include "ComposerImageThumbnail.h"

#include "SendBackComposer.h"
#include "TaskImageItem.h"

void ComposerImageThumbnail::setComposer(SendBackComposer *composer)
{
    if (m_composer == composer)
        return;
    // Otherwise the former composer's image changes would still trigger repaints here.
    if (m_composer)
        disconnect(m_composer, nullptr, this, nullptr);
    m_composer = composer;
    if (composer)
        connect(composer, &SendBackComposer::imagesChanged, this, [this] { update(); });
    Q_EMIT composerChanged();
    update();
}

void ComposerImageThumbnail::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    Q_EMIT indexChanged();
    update();
}

void ComposerImageThumbnail::paint(QPainter *painter)
{
    // The index may be the initial -1 or lie past the end after an image was removed; nothing is
    // painted then.
    if (!m_composer || m_index < 0 || m_index >= m_composer->images().size())
        return;
    TaskImageItem::paintFilled(painter, m_composer->images().at(m_index), size());
}
