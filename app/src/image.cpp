// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image.hpp"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

namespace orvanta::app {

TImage::TImage(QWidget* parent) : QWidget(parent) {}

TCanvas& TImage::Canvas() {
    if (!hasPicture_) {
        surface_.Resize(std::max(1, width()), std::max(1, height()));
        hasPicture_ = true;
    }
    return canvas_;
}

void TImage::SetPageSize(std::int32_t width, std::int32_t height) {
    if (Fitted()) resize(fitArea_);
    else resize(width, height);
    hasPicture_ = true;
}

void TImage::SetFitArea(QSize area) {
    fitArea_ = area;
    if (Fitted()) resize(area);
    else if (hasPicture_ && surface_.Width() > 0) resize(surface_.Width(), surface_.Height());
    update();
}

void TImage::paintEvent(QPaintEvent* event) {
    if (!hasPicture_ || surface_.Width() == 0) return;
    if (Fitted()) {
        // Averaged over every page pixel it covers, so that no thin line drops out or doubles
        // (a painter's smoothing samples only the nearest four); the rows turned over first.
        const QImage whole(surface_.Row(surface_.Height() - 1), surface_.Width(), surface_.Height(),
                           static_cast<qsizetype>(surface_.Stride()), QImage::Format_BGR888);
        const QImage shown = whole.mirrored(false, true).scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter p(this);
        p.drawImage(QPoint(0, 0), shown);
        return;
    }
    const QRect visible = event->rect() & QRect(0, 0, surface_.Width(), surface_.Height());
    if (visible.isEmpty()) return;
    // The surface's rows run bottom-up: wrap the visible rows where they lie, then flip
    // that small block for the screen.
    const int top = visible.top(), bottom = visible.bottom(); // inclusive
    const uchar* lowest = surface_.Row(bottom) + 3 * static_cast<std::size_t>(visible.left());
    const QImage block(lowest, visible.width(), visible.height(), static_cast<qsizetype>(surface_.Stride()),
                       QImage::Format_BGR888);
    QPainter p(this);
    p.drawImage(QPoint(visible.left(), top), block.mirrored(false, true));
}

} // namespace orvanta::app
