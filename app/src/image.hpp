// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The preview: holds the page's drawing surface and shows it one page pixel per screen
// pixel from its top-left corner. Painting copies only the visible part, straight from
// the surface; only the fitted page is copied whole, to be scaled down.
#pragma once

#include "orvanta/canvas.hpp"
#include "orvanta/surface.hpp"

#include <QWidget>

namespace orvanta::app {

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    bool HasPicture() const noexcept { return hasPicture_; }
    // The picture's canvas; creates an empty surface of the control's size if it has none.
    TCanvas& Canvas();
    const TSurface& Surface() const noexcept { return surface_; }
    // The budget the picture's large pages are asked of.
    void SetMemoryBudget(const TMemoryBudget* budget) noexcept { surface_.SetBudget(budget); }
    // Sets the control's size to the page's (to the fitting area while fitted).
    void SetPageSize(std::int32_t width, std::int32_t height);
    // Fitted: the control keeps `area` and shows the whole page scaled into it, smoothly,
    // its aspect kept; an empty area goes back to one page pixel per screen pixel.
    void SetFitArea(QSize area);
    bool Fitted() const noexcept { return !fitArea_.isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TSurface surface_;
    TCanvas canvas_{surface_};
    bool hasPicture_ = false;
    QSize fitArea_;
};

} // namespace orvanta::app
