// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/picture_file.hpp"

#include "orvanta/errors.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

namespace orvanta {

namespace {

// Qt's readers tell of damaged data only as warnings (a JPEG cut short is filled with
// grey); those of the picture being read on this thread are collected here.
thread_local std::vector<std::string>* tWarnings = nullptr;
std::mutex gHandlerMutex;
QtMessageHandler gPrevious = nullptr;

void CollectingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (tWarnings != nullptr && context.category != nullptr &&
        std::string_view(context.category).starts_with("qt.gui.imageio")) {
        tWarnings->push_back(message.toStdString());
        return;
    }
    QtMessageHandler previous = nullptr;
    {
        const std::lock_guard lock(gHandlerMutex);
        previous = gPrevious;
    }
    if (previous != nullptr) previous(type, context, message);
    else qt_message_output(type, context, message);
}

// While it lives, the reader's warnings on this thread are collected.
class TWarningCollector {
public:
    TWarningCollector() {
        {
            const std::lock_guard lock(gHandlerMutex);
            // Installed again when something else took its place since (the font session).
            const QtMessageHandler before = qInstallMessageHandler(CollectingHandler);
            if (before != CollectingHandler) gPrevious = before;
        }
        tWarnings = &warnings_;
    }
    ~TWarningCollector() { tWarnings = nullptr; }
    TWarningCollector(const TWarningCollector&) = delete;
    TWarningCollector& operator=(const TWarningCollector&) = delete;
    const std::vector<std::string>& Warnings() const { return warnings_; }

private:
    std::vector<std::string> warnings_;
};

Error Refused(const std::string& file, const std::string& why) {
    return Error::BadInput("Bild \"" + file + "\" lässt sich nicht verwenden: " + why);
}

std::string Why(const QImageReader& reader, const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings)
        if (w.find("allocation limit") != std::string::npos)
            return "es ist zu groß (entpackt mehr als " + std::to_string(QImageReader::allocationLimit()) + " MB)";
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        return "kein Bild in einem lesbaren Format (JPEG, PNG, WebP)";
    case QImageReader::DeviceError:
        return "die Datei lässt sich nicht lesen";
    default:
        return "die Bilddaten sind beschädigt oder unvollständig";
    }
}

// A reader of the file, or the reason there is none.
void OpenReader(QImageReader& reader, const std::string& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) throw Refused(file, "die Datei gibt es nicht");
    if (std::filesystem::is_directory(status)) throw Refused(file, "das ist ein Ordner");
    reader.setFileName(QString::fromStdString(file));
    reader.setAutoTransform(true);
}

bool Rotated(QImageIOHandler::Transformations t) { return t & QImageIOHandler::TransformationRotate90; }

TPictureInfo HeaderOf(QImageReader& reader, const std::string& file) {
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) throw Refused(file, Why(reader, {}));
    const bool rotated = Rotated(reader.transformation());
    return {rotated ? stored.height() : stored.width(), rotated ? stored.width() : stored.height(),
            reader.format() == "jpeg"};
}

// The upright cut in the file's own orientation: Qt cuts and scales first, then turns.
QRect StoredCut(const TPictureCut& c, QImageIOHandler::Transformations t, QSize stored) {
    QRect r(c.X, c.Y, c.W, c.H);
    if (t == QImageIOHandler::TransformationRotate270) {
        // Turned a quarter left: upright (x, y) came from (y, width - 1 - x) ... of the stored.
        return {stored.width() - r.y() - r.height(), r.x(), r.height(), r.width()};
    }
    if (Rotated(t)) r = QRect(r.y(), stored.height() - r.x() - r.width(), r.height(), r.width());
    if (t & QImageIOHandler::TransformationMirror) r.moveLeft(stored.width() - r.x() - r.width());
    if (t & QImageIOHandler::TransformationFlip) r.moveTop(stored.height() - r.y() - r.height());
    return r;
}

// Decodes what the reader was set up for; the warnings of damaged data refuse it.
QImage Decode(QImageReader& reader, const std::string& file) {
    TWarningCollector collector;
    QImage image = reader.read();
    if (image.isNull() || !collector.Warnings().empty()) throw Refused(file, Why(reader, collector.Warnings()));
    return image;
}

} // namespace

TPictureInfo PictureHeader(const std::string& file) {
    QImageReader reader;
    OpenReader(reader, file);
    return HeaderOf(reader, file);
}

TPictureInfo InspectPicture(const std::string& file) {
    QImageReader reader;
    OpenReader(reader, file);
    const TPictureInfo info = HeaderOf(reader, file);
    const QSize stored = reader.size();
    reader.setScaledSize(QSize(std::max(1, stored.width() / 8), std::max(1, stored.height() / 8)));
    Decode(reader, file);
    return info;
}

TPicture ReadPicture(const std::string& file, const TPictureCut& cut, std::int32_t width, std::int32_t height) {
    QImageReader reader;
    OpenReader(reader, file);
    const TPictureInfo info = HeaderOf(reader, file);
    const QSize stored = reader.size();
    const QImageIOHandler::Transformations t = reader.transformation();
    const QRect whole(0, 0, stored.width(), stored.height());
    const QRect storedCut = StoredCut(cut, t, stored).intersected(whole);
    const QSize size = Rotated(t) ? QSize(height, width) : QSize(width, height);
    if (size == storedCut.size()) {
        if (storedCut != whole) reader.setClipRect(storedCut);
    } else {
        // Scaled whole, then cut: a JPEG is then decoded at a fraction of its size, where a
        // cut of the full-size picture would have to be decoded at full size.
        const double kx = static_cast<double>(size.width()) / storedCut.width();
        const double ky = static_cast<double>(size.height()) / storedCut.height();
        const QSize scaled(std::max(1, qRound(stored.width() * kx)), std::max(1, qRound(stored.height() * ky)));
        reader.setScaledSize(scaled);
        reader.setScaledClipRect(
            QRect(qRound(storedCut.x() * kx), qRound(storedCut.y() * ky), size.width(), size.height())
                .intersected(QRect(QPoint(0, 0), scaled)));
    }
    QImage image = Decode(reader, file);
    if (image.width() != width || image.height() != height)
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        // What is transparent shows white paper.
        QImage flat(image.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = std::move(flat);
    } else {
        image = std::move(image).convertToFormat(QImage::Format_RGB888);
    }
    if (image.isNull()) throw Error::OutOfMemory();
    TPicture picture;
    picture.Width = image.width();
    picture.Height = image.height();
    picture.Photographic = info.Photographic;
    const std::size_t row = 3 * static_cast<std::size_t>(picture.Width);
    picture.Rgb.resize(row * static_cast<std::size_t>(picture.Height));
    for (std::int32_t y = 0; y < picture.Height; ++y)
        std::copy_n(image.constScanLine(y), row, picture.Rgb.data() + row * static_cast<std::size_t>(y));
    return picture;
}

std::string EncodePicture(const TPicture& picture) {
    const QImage image(picture.Rgb.data(), picture.Width, picture.Height, 3 * static_cast<qsizetype>(picture.Width),
                       QImage::Format_RGB888);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, picture.Photographic ? "jpeg" : "png");
    if (picture.Photographic) writer.setQuality(90);
    if (!writer.write(image)) throw std::runtime_error("Qt's image writer refuses a picture");
    return buffer.data().toStdString();
}

} // namespace orvanta
