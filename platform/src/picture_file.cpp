// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvanta/picture_file.hpp"

#include "messages.hpp"
#include "orvanta/errors.hpp"
#include "orvanta/input_file.hpp"
#include "picture_header.hpp"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cerrno>
#include <csetjmp>
#include <fcntl.h>
#include <png.h>
#include <pthread.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvanta {

namespace {

Error Refused(const std::string& file, const std::string& why) {
    return Error::BadInput("Bild \"" + file + "\" lässt sich nicht verwenden: " + why);
}

// Qt's PNG reader leaves libpng's errors to libpng, which prints its own English line
// ("libpng error: Read Error") before the German message. So a PNG is read through once
// here first, with handlers that keep quiet, and only one libpng reads whole goes to Qt.
struct TPngCheck {
    int fd;
};

void ReadPngBytes(png_structp png, png_bytep data, png_size_t length) {
    const int fd = static_cast<TPngCheck*>(png_get_io_ptr(png))->fd;
    while (length > 0) {
        const ssize_t n = ::read(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) png_error(png, "short read");
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}
void QuietPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietPngWarning(png_structp, png_const_charp) {}

// No C++ object lives across the longjmp; the row is the caller's.
bool PngRowsRead(png_structp png, png_infop info, std::vector<png_byte>& row) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_read_info(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    const png_uint_32 height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    return true;
}

// Whether libpng reads the whole PNG at the descriptor (from its start) without an error.
bool PngReadsWhole(int fd) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    TPngCheck check{fd};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietPngError, QuietPngWarning);
    if (png == nullptr) throw Error::OutOfMemory();
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw Error::OutOfMemory();
    }
    png_set_read_fn(png, &check, ReadPngBytes);
    std::vector<png_byte> row;
    const bool whole = PngRowsRead(png, info, row);
    png_destroy_read_struct(&png, &info, nullptr);
    return ::lseek(fd, 0, SEEK_SET) == 0 && whole;
}

constexpr std::uint64_t kMostPixels = 250'000'000;
// What a progressive JPEG's decoder holds besides the page: a 50-megapixel photo in the
// usual 4:2:0 sampling takes 150 MB of coefficients.
constexpr std::uint64_t kMostCoefficientBytes = 160u << 20;

std::string Why(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings)
        if (w.find("allocation limit") != std::string::npos)
            return "es ist zu groß zum Lesen (entpackt mehr als " + std::to_string(QImageReader::allocationLimit()) +
                   " MB)";
    return "die Bilddaten sind beschädigt oder unvollständig";
}

// The file opened for reading, its header read and judged: only JPEG, PNG and WebP go on
// to Qt's readers, and only a picture that can be read within bounds.
class TOpenPicture {
public:
    explicit TOpenPicture(const std::string& file) : file_(file) {
        TInputFile input(file);
        switch (input.Fault()) {
        case TInputFile::TFault::None:
            break;
        case TInputFile::TFault::Unreadable:
            throw Refused(file, input.SystemError() == ENOENT
                                    ? "die Datei gibt es nicht"
                                    : "die Datei lässt sich nicht lesen: " + GermanSystemError(input.SystemError()));
        case TInputFile::TFault::Folder:
            throw Refused(file, "das ist ein Ordner");
        case TInputFile::TFault::NotOrdinary:
            throw Refused(file, "das ist keine gewöhnliche Datei");
        }
        const int fd = input.Fd();
        if (!device_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) throw Error::OutOfMemory();
        (void)input.Release(); // the device closes it now
        header_ = ReadPictureHeader(fd);
        const QByteArray format(ReaderName(header_.Format).data(),
                                static_cast<qsizetype>(ReaderName(header_.Format).size()));
        if (format.isEmpty()) throw Refused(file, "kein Bild in einem lesbaren Format (JPEG, PNG, WebP)");
        // Asked once: the list walks every image plugin.
        static const QList<QByteArray> readable = QImageReader::supportedImageFormats();
        if (!readable.contains(format))
            throw Refused(file, "WebP liest Orvanta erst mit Qts Bildformat-Erweiterungen (Debian-Paket "
                                "qt6-image-formats-plugins)");
        const std::uint64_t pixels = std::uint64_t{static_cast<std::uint32_t>(std::max(0, header_.Width))} *
                                     static_cast<std::uint32_t>(std::max(0, header_.Height));
        if (pixels > kMostPixels)
            throw Refused(file, "es hat mehr als " + std::to_string(kMostPixels / 1'000'000) + " Megapixel");
        if (header_.Progressive && header_.CoefficientBytes > kMostCoefficientBytes)
            throw Refused(file, "ein progressives JPEG dieser Größe braucht zum Lesen mehr als " +
                                    std::to_string(kMostCoefficientBytes >> 20) +
                                    " MB; als gewöhnliches JPEG gespeichert geht es");
        if (header_.Format == TPictureFormat::Png && !PngReadsWhole(fd))
            throw Refused(file, "die Bilddaten sind beschädigt oder unvollständig");
        reader_.setDevice(&device_);
        reader_.setFormat(format);
        reader_.setAutoTransform(false); // the orientation is applied here, the same for every format
        TReaderWarnings collector;
        stored_ = reader_.size();
        if (!stored_.isValid() || stored_.isEmpty()) throw Refused(file, Why(collector.Warnings()));
    }

    QImageReader& Reader() { return reader_; }
    QSize Stored() const { return stored_; }
    int Orientation() const { return header_.Orientation; }
    bool Sideways() const { return header_.Orientation >= 5; }
    bool Palette() const { return header_.Palette; }
    TPictureInfo Info() const {
        return {Sideways() ? stored_.height() : stored_.width(), Sideways() ? stored_.width() : stored_.height(),
                header_.Format == TPictureFormat::Jpeg};
    }

    // Decodes what the reader was set up for; the warnings of damaged data refuse it.
    QImage Decode() {
        TReaderWarnings collector;
        QImage image = reader_.read();
        if (image.isNull() || !collector.Warnings().empty()) throw Refused(file_, Why(collector.Warnings()));
        return image;
    }

private:
    const std::string& file_;
    QFile device_;
    QImageReader reader_;
    TPictureHeader header_;
    QSize stored_;
};

// Where upright pixel (x, y) of a w x h picture lies in the stored one, by EXIF orientation.
QPoint StoredPixel(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
    case 2:
        return {w - 1 - x, y};
    case 3:
        return {w - 1 - x, h - 1 - y};
    case 4:
        return {x, h - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {y, w - 1 - x};
    case 7:
        return {h - 1 - y, w - 1 - x};
    case 8:
        return {h - 1 - y, x};
    default:
        return {x, y};
    }
}

// The upright cut in the stored picture: the cut and the scaling come before the turn.
QRect StoredCut(const TPictureCut& c, int orientation, int w, int h) {
    const QPoint a = StoredPixel(orientation, c.X, c.Y, w, h);
    const QPoint b = StoredPixel(orientation, c.X + c.W - 1, c.Y + c.H - 1, w, h);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

TPictureInfo PictureHeader(const std::string& file) { return TOpenPicture(file).Info(); }

TPictureInfo InspectPicture(const std::string& file) {
    TOpenPicture picture(file);
    const QSize stored = picture.Stored();
    picture.Reader().setScaledSize(QSize(std::max(1, stored.width() / 8), std::max(1, stored.height() / 8)));
    picture.Decode();
    return picture.Info();
}

namespace {
// Qt converts and scales a large picture on its global thread pool and waits for the pool;
// where no thread can be started (an address-space or process limit) it would wait for
// ever. A thread is tried first, with the stack Qt's would get.
void CheckAThreadStarts(const std::string& file) {
    pthread_t thread;
    const int rc = ::pthread_create(
        &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
    if (rc == 0) {
        ::pthread_join(thread, nullptr);
        return;
    }
    throw Error(ErrorKind::OutOfMemory, "Bild \"" + file +
                                            "\" lässt sich nicht lesen: es lässt sich kein Thread starten (" +
                                            GermanSystemError(rc) + ")");
}
} // namespace

TPicture ReadPicture(const std::string& file, const TPictureCut& cut, std::int32_t width, std::int32_t height) {
    CheckAThreadStarts(file);
    TOpenPicture opened(file);
    QImageReader& reader = opened.Reader();
    const QSize stored = opened.Stored();
    const TPictureInfo info = opened.Info();
    const int orientation = opened.Orientation();
    const QRect whole(0, 0, stored.width(), stored.height());
    const QRect storedCut = StoredCut(cut, orientation, info.Width, info.Height).intersected(whole);
    const QSize size = opened.Sideways() ? QSize(height, width) : QSize(width, height);
    if (size == storedCut.size() || opened.Palette()) {
        // Qt scales a palette picture into a palette of its own, dithered: it is scaled
        // here instead, in true colour (such pictures are small).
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
    QImage image = opened.Decode();
    if (image.size() != size) {
        if (image.format() == QImage::Format_Indexed8)
            image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                  : QImage::Format_RGB32);
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.hasAlphaChannel()) {
        // What is transparent shows white paper; a palette picture is made true colour first,
        // so that no colour is dithered on the way.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        image = std::move(flat);
    }
    if (image.isNull()) throw Error::OutOfMemory();
    TPicture picture;
    picture.Width = width;
    picture.Height = height;
    picture.Photographic = info.Photographic;
    const std::size_t row = 3 * static_cast<std::size_t>(width);
    picture.Rgb.resize(row * static_cast<std::size_t>(height));
    // Read pixel by pixel rather than converted by Qt, whose conversion of a large picture
    // waits for its thread pool. Without alpha (made white above) every format is exact here.
    const bool words = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
                       image.format() == QImage::Format_ARGB32_Premultiplied;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const QPoint from = StoredPixel(orientation, x, y, width, height);
            const QRgb c =
                words ? reinterpret_cast<const QRgb*>(image.constScanLine(from.y()))[from.x()] : image.pixel(from);
            std::uint8_t* to = picture.Rgb.data() + row * static_cast<std::size_t>(y) + 3 * static_cast<std::size_t>(x);
            to[0] = static_cast<std::uint8_t>(qRed(c));
            to[1] = static_cast<std::uint8_t>(qGreen(c));
            to[2] = static_cast<std::uint8_t>(qBlue(c));
        }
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
