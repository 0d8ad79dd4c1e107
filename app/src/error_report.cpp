// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_report.hpp"

#include "orvanta/errors.hpp"

#include <QMessageBox>
#include <QPushButton>

#include <array>

namespace orvanta::app {

namespace {

// Windows-1252 at 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// UTF-8 is taken only when it round-trips byte for byte; any invalid sequence makes the round trip
// differ, and then the whole message is read as Windows-1252 instead.
QString FromMessageBytes(std::string_view bytes) {
    QString utf8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (utf8.toUtf8() == QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))) return utf8;
    QString text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0x80 to 0x9F are looked up in the table; every other byte becomes the code point
        // of the same number, as in Latin-1.
        text += (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

} // namespace

namespace {

// An index past the fault's values gives an empty string, so a fault with fewer values than its
// sentence expects still builds one.
std::string Value(const TSettingFault& fault, std::size_t i) { return i < fault.Values.size() ? fault.Values[i] : ""; }

// The dialogs' controls by their labels, as the user finds them.
std::string SettingText(const TSettingFault& fault) {
    using R = TSettingReason;
    // The setting picks the sentence and, where a case has more than one, the reason picks among
    // them; any reason a case does not test falls to its last sentence.
    switch (fault.Setting) {
    case TSetting::Paper:
        // The first two values are the paper and the dots per inch that gave no page.
        if (fault.Reason == R::NoPageAtDpi)
            return "Papier " + Value(fault, 0) + " ergibt bei " + Value(fault, 1) +
                   " dpi keine Seite von 1 bis 99999 Pixeln";
        return "Papier legt Breite und Höhe fest; „Freie Größe“ wählen, um sie im Fenster zu setzen";
    case TSetting::Landscape:
        return "Querformat gilt nur zusammen mit einem Papier";
    case TSetting::Margin:
        if (fault.Reason == R::NoRoom) return "Ränder (mm) lassen bei dieser Seitengröße keinen Platz für den Kalender";
        return "Ränder (mm) gelten nur für den Wandkalender oder die Jahresübersicht";
    case TSetting::FileName: {
        // Empty and LeavesFolder have their own words; any other reason gets the rule for %
        // placeholders.
        const char* why = fault.Reason == R::Empty          ? "der Name ist leer"
                          : fault.Reason == R::LeavesFolder ? "ein „/“ führte aus dem Zielordner"
                                                            : "erlaubt nach %: Y, m, B oder %";
        return "Dateiname „" + Value(fault, 0) + "“ ist ungültig (" + why + ")";
    }
    case TSetting::Photos:
        return "Bilderordner gilt nur für das Layout Wandkalender";
    case TSetting::PhotoPlacement:
        return "Bildhöhe und Bild einpassen gelten nur zusammen mit einem Bilderordner";
    case TSetting::PhotoFocus:
        return "Bildausschnitt gilt nur zusammen mit einem Bilderordner oder einem Titelbild";
    case TSetting::Shade:
        return "Getönte Zeiträume gelten nur für den Wandkalender oder die Jahresübersicht";
    case TSetting::StartMonth:
        if (fault.Reason == R::NotAMonth) return "Jahresübersicht ab Monat muss ein Monat von 1 bis 12 sein";
        return "Jahresübersicht ab Monat gilt nur zusammen mit der Jahresübersicht";
    // The subscription's fields; the window keeps no password in an address it stores.
    case TSetting::CalendarAddress:
        return "Die Adresse " + Value(fault, 0) +
               " enthält ein Passwort; es wird nicht benutzt, denn die Adresse wird in den Einstellungen "
               "gespeichert (Benutzer und Passwort in ihre eigenen Felder eintragen)";
    case TSetting::Offline:
        // The first two values are joined by a colon, followed by the fixed note that nothing is
        // fetched.
        return Value(fault, 0) + ": " + Value(fault, 1) +
               " (es gilt nur der gespeicherte Stand, nichts wird abgerufen)";
    case TSetting::CalendarSearch:
        return "„Kalender suchen“ fragt den Server und geht darum nicht, solange nur der gespeicherte Stand gilt";
    case TSetting::CoverTitle:
        return "Der Titel des Titelblatts gilt nur zusammen mit einem Titelbild";
    }
    // Reached only for a setting that none of the cases names.
    return "Die Einstellungen passen nicht zusammen";
}

} // namespace

// Only an Error that carries a setting fault is reworded; every other exception, an Error without
// a fault among them, gives its what() unchanged.
std::string ErrorText(const std::exception& e) {
    if (const auto* error = dynamic_cast<const Error*>(&e); error != nullptr && error->fault())
        return SettingText(*error->fault());
    return e.what();
}

// An empty message gets no full stop, so the text begins with the blank line; "Disk full" becomes
// "Disk full." followed by the two sentences, with CRLF line ends.
QString ErrorReportText(std::string_view message) {
    QString text = FromMessageBytes(message);
    if (!text.isEmpty() && !text.endsWith(u'.')) text += u'.';
    return text +
           QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.");
}

bool ShowErrorReport(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Orvanta"), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ErrorReport"));
    QPushButton* ok = box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // A Cancel button without an access key, unlike OK.
    box.setEscapeButton(cancel); // Escape and the close button answer Cancel
    box.exec();
    // After Escape or the close button clickedButton is the escape button, Cancel, so only a click
    // on OK returns true.
    return box.clickedButton() == ok;
}

QString MenuErrorText(const std::exception& e) {
    const auto* error = dynamic_cast<const Error*>(&e);
    // Exceptions that are not an Error, and Errors with a setting fault, take ErrorText's words;
    // the switch below words only file and memory errors of its own.
    if (error == nullptr || error->fault()) return QString::fromStdString(ErrorText(e));
    const QString reason = QString::fromStdString(error->reason());
    // The reason follows a colon only when there is one, e.g. "das Schreiben der Datei ist
    // gescheitert: " and the reason, or the bare clause.
    const QString why = reason.isEmpty() ? QString() : QStringLiteral(": ") + reason;
    switch (error->kind()) {
    case ErrorKind::CreateFile:
        // The file's name goes between German quotation marks, then the reason if any.
        return QStringLiteral("die Datei „%1“ lässt sich nicht anlegen").arg(QString::fromStdString(error->file())) +
               why;
    case ErrorKind::StreamWrite:
        return QStringLiteral("das Schreiben der Datei ist gescheitert") + why;
    case ErrorKind::OutOfMemory:
        // The bare text only: one with words of its own (a thread that cannot start) keeps them.
        if (std::string_view(error->what()) == Error::OutOfMemory().what())
            return QStringLiteral("nicht genug Arbeitsspeicher");
        return FromMessageBytes(error->what());
    default:
        // Other kinds keep their own text, decoded like the error report's.
        return FromMessageBytes(error->what());
    }
}

QString MenuErrorText(const QString& what, const std::exception& e) {
    // E.g. what "Speichern" and a failed write give "Speichern: das Schreiben der Datei ist
    // gescheitert".
    return what + QStringLiteral(": ") + MenuErrorText(e);
}

void ShowMenuError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Orvanta"), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("MenuError"));
    QPushButton* ok = box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // OK is the escape button too, so Escape and the close button answer OK, and nothing is
    // returned: the program goes on either way.
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace orvanta::app
