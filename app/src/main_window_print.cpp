// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menus' printing: "Drucken…", "Jahresübersicht drucken…" and "Seitenansicht…".
#include "main_window.hpp"

#include "orvanta/painter.hpp"
#include "orvanta/plan.hpp"

#include <QCoreApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QStatusBar>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace orvanta::app {

// AllPages gives 1 to 12. A page range is clamped into 1 to 12 with `to` never below `from`: 11 to
// 20 prints 11 and 12, and 14 to 15 prints only 12. Any other range kind prints the shown month.
std::vector<std::int32_t> PrintedMonths(const QPrinter& printer, std::int32_t shownMonth) {
    std::vector<std::int32_t> months;
    switch (printer.printRange()) {
    case QPrinter::AllPages:
        for (std::int32_t m = 1; m <= 12; ++m) months.push_back(m);
        break;
    case QPrinter::PageRange: {
        // A `from` below 1 means the dialog holds no range, so the shown month is printed.
        if (printer.fromPage() < 1) return {shownMonth};
        const std::int32_t from = std::min(printer.fromPage(), 12);
        const std::int32_t to = std::clamp(printer.toPage(), from, 12);
        for (std::int32_t m = from; m <= to; ++m) months.push_back(m);
        break;
    }
    default:
        months.push_back(shownMonth);
    }
    return months;
}

// Worked example: a 1000×1400 page into a 2000×2000 target at (50,60), with origin (50,60), gives
// scale min(2, 1.4286) = 1.4286. The page is then 1428.6 wide and is centred, so x = 50 + (2000 −
// 1428.6)/2 − 50 = 285.7 and y = 0.
QTransform PageOnPaper(QSize page, const QRect& target, QPoint origin) {
    // An empty page or target yields the identity transform.
    if (page.isEmpty() || target.isEmpty()) return {};
    // A paper's pixels may round a pixel away from the printer's: that is the same size.
    const bool same = std::abs(page.width() - target.width()) <= 1 && std::abs(page.height() - target.height()) <= 1;
    const double scale =
        same ? 1.0 : std::min(double(target.width()) / page.width(), double(target.height()) / page.height());
    const double x =
        same ? target.x() - origin.x() : target.x() + (target.width() - page.width() * scale) / 2 - origin.x();
    const double y =
        same ? target.y() - origin.y() : target.y() + (target.height() - page.height() * scale) / 2 - origin.y();
    return QTransform(scale, 0, 0, scale, x, y);
}

void DrawPreviewPage(QPainter& painter, const TResolvedPage& page) {
    // The page is drawn normally first, and the cosmetic lines are laid over it.
    DrawPage(painter, page);
    // A line (a fill fifty times as long as it is wide) shrinks to nothing at a small zoom;
    // a cosmetic pen along it keeps it one screen pixel wide at any zoom.
    painter.save();
    for (const TResolvedItem& item : page.Items) {
        const auto* f = std::get_if<TResolvedFill>(&item);
        // Only fills at least fifty times as long as they are wide count as lines. A 2×100 fill
        // passes (2·50 = 100 is not above 100); a 3×100 fill is skipped.
        if (!f || std::min(f->Rect.W, f->Rect.H) * 50 > std::max(f->Rect.W, f->Rect.H)) continue;
        // A pen width of 0 together with setCosmetic stays one device pixel wide whatever the
        // painter's transform.
        QPen pen(QColor(f->Color.R, f->Color.G, f->Color.B), 0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        const TPixelRect& r = f->Rect;
        // The line runs through the middle of the fill, along its longer side.
        if (r.W <= r.H) painter.drawLine(QPointF(r.X + r.W / 2.0, r.Y), QPointF(r.X + r.W / 2.0, r.Y + r.H));
        else painter.drawLine(QPointF(r.X, r.Y + r.H / 2.0), QPointF(r.X + r.W, r.Y + r.H / 2.0));
    }
    // Restores the caller's pen, which the loop changed.
    painter.restore();
}

// Created on first use at high resolution and kept for the window's life, so the printer, range
// and paper chosen in the dialog stay for the next print.
QPrinter& TMainWindow::Printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setDocName(QStringLiteral("Orvanta"));
        printer_->setPrintRange(QPrinter::CurrentPage); // no range chosen: the shown month
    }
    // The paper chosen in Seite is the printer's, until the dialog chooses another.
    if (options_.Paper && options_.Paper != printerPaper_) {
        for (const auto& [name, id] : {std::pair{"A3", QPageSize::A3}, std::pair{"A4", QPageSize::A4},
                                       std::pair{"A5", QPageSize::A5}, std::pair{"A6", QPageSize::A6},
                                       std::pair{"Letter", QPageSize::Letter}, std::pair{"Legal", QPageSize::Legal}})
            if (*options_.Paper == name) printer_->setPageSize(QPageSize(id));
        printer_->setPageOrientation(options_.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        printerPaper_ = options_.Paper;
    }
    return *printer_;
}

// Lays out every page first, then opens the printer and paints each page transformed onto the
// paper. Any exception is reported through Attempt and leaves `printed` false.
bool TMainWindow::PrintOn(QPrinter& printer, bool yearPage, bool preview) {
    bool printed = false;
    Attempt([&] {
        const std::vector<std::int32_t> months =
            yearPage ? std::vector<std::int32_t>{} : PrintedMonths(printer, Form1->SpinEdit4->Value());
        const int dpi = printer.resolution();
        // In the printer's pixels from the paper's corner; the painter starts at the printable area's.
        const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
        const QRect printable = printer.pageRect(QPrinter::DevicePixel).toRect();
        TRequestSettings settings = Settings();
        if (yearPage) settings = WithYearPage(settings, options_);
        // A sheet with margins of its own (the wall, the year page) is the whole paper, its
        // margins measured from the paper's edge; a paper chosen is laid out as the command
        // line lays it out; the grid without one is the page the window shows.
        const bool sheet = yearPage || options_.Wall;
        // The printable area is the default target, where the grid without a paper is fitted.
        QRect target = printable;
        // A chosen paper is laid out at the printer's resolution and placed over the whole paper,
        // as the command line would lay it out.
        if (settings.Paper) {
            settings.Dpi = dpi;
            target = paper;
        } else if (sheet) {
            // The sheet takes the paper rect's pixel width and height as they are, so Landscape is
            // cleared rather than swapping them a second time.
            settings.Landscape = false;
            settings.Width = paper.width();
            settings.Height = paper.height();
            settings.Dpi = dpi;
            target = paper;
        }
        settings.Formats = {TOutputFormat::Pdf};
        const TJobPlan plan =
            Plan(settings, months.empty() ? TJobScope::NoMonth() : TJobScope::Months(months.front(), months.back()));
        const TMonthNames& names = plan.Context.MonthNames;

        // Every month is laid out before the printer sees a page: a cancel leaves no job behind.
        std::unique_ptr<QProgressDialog> progress;
        // A progress dialog is shown only for more than one month.
        if (months.size() > 1) progress = MonthProgress(QStringLiteral("Drucken"), static_cast<int>(months.size()));
        std::vector<TResolvedPage> pages;
        if (yearPage) pages.push_back(LayOutPlannedYearPage(plan, Form1->Measurer()));
        for (std::size_t i = 0; i < months.size(); ++i) {
            const std::int32_t month = months[i];
            if (progress) {
                progress->setLabelText(QStringLiteral("%1 %2 …")
                                           .arg(QString::fromStdString(names[static_cast<std::size_t>(month - 1)]))
                                           .arg(SheetOf(plan.Page).Jahr));
                progress->setValue(static_cast<int>(i));
                if (ProgressShown) ProgressShown(*progress, month);
                QCoreApplication::processEvents();
                // A cancel returns before painter.begin, so the printer never starts a job and
                // `printed` stays false.
                if (progress->wasCanceled()) {
                    statusBar()->showMessage(QStringLiteral("Drucken abgebrochen, nichts an den Drucker übergeben."));
                    return;
                }
            }
            pages.push_back(LayOutPlannedMonth(plan, month, Form1->Measurer()));
        }
        const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        const std::int32_t year = SheetOf(plan.Page).Jahr;
        // The job's name is "Jahresübersicht" with the year, a single page's name with the year,
        // or just the year when several months are printed.
        printer.setDocName(yearPage
                               ? QStringLiteral("Jahresübersicht %1").arg(year)
                               : QString::fromStdString(pages.size() == 1 ? pages[0].Name + " " + std::to_string(year)
                                                                          : std::to_string(year)));
        QPainter painter;
        // If begin fails, a German message naming the printer or output file is thrown.
        if (!painter.begin(&printer))
            throw std::runtime_error(
                QStringLiteral("Der Drucker „%1“ lässt sich nicht öffnen").arg(where).toStdString());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // newPage comes before every page except the first, and a refusal aborts the job.
            if (i > 0 && !printer.newPage()) throw std::runtime_error("Der Drucker nimmt keine weitere Seite an");
            painter.save();
            // Each page is scaled by its own Breite and Hoehe into the target, with the printable
            // area's corner as the origin.
            painter.setTransform(PageOnPaper(QSize(pages[i].Breite, pages[i].Hoehe), target, printable.topLeft()));
            if (preview) DrawPreviewPage(painter, pages[i]);
            else DrawPage(painter, pages[i]);
            painter.restore();
        }
        // Only a successful end() completes the job and sets `printed`.
        if (!painter.end()) throw std::runtime_error("Der Drucker nimmt den Auftrag nicht an");
        if (progress) progress->setValue(progress->maximum());
        printed = true;
    });
    return printed;
}

void TMainWindow::Print() {
    statusBar()->clearMessage();
    QPrinter& printer = Printer();
    if (!ChoosePrinter(printer)) return;
    // Computed from the same printer state PrintOn reads, so the message lists the months that
    // were actually printed.
    const std::vector<std::int32_t> months = PrintedMonths(printer, Form1->SpinEdit4->Value());
    if (!PrintOn(printer)) return;
    QStringList names;
    for (const std::int32_t m : months)
        names << QString::fromStdString(Form1->Context().MonthNames[static_cast<std::size_t>(m - 1)]);
    const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    // The message names the destination, the months, and then SpinEdit3's value.
    statusBar()->showMessage(QStringLiteral("An den Drucker „%1“ übergeben: %2 %3")
                                 .arg(where, names.join(QStringLiteral(", ")))
                                 .arg(Form1->SpinEdit3->Value()));
}

void TMainWindow::PrintYearPage() {
    statusBar()->clearMessage();
    QPrinter& printer = Printer();
    if (!ChoosePrinter(printer)) return;
    if (!PrintOn(printer, true)) return;
    const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    statusBar()->showMessage(
        QStringLiteral("An den Drucker „%1“ übergeben: Jahresübersicht %2").arg(where).arg(Form1->SpinEdit3->Value()));
}

void TMainWindow::PrintPreview() {
    // Previews through the kept printer, so paper and range chosen in the preview stay for later
    // prints.
    QPrintPreviewDialog preview(&Printer(), this);
    preview.setWindowTitle(QStringLiteral("Seitenansicht"));
    // Whenever the preview asks for pages, PrintOn paints them with thin lines drawn visibly. Its
    // result is dropped; errors still go through Attempt.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintOn(*printer, false, true); });
    // ShowPreview runs the dialog, and tests replace it.
    ShowPreview(preview);
}

} // namespace orvanta::app
