// SPDX-FileCopyrightText: 2026 The Orvanta developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.hpp"

#include "main_window.hpp"

#include "orvanta/job.hpp"
#include "orvanta/platform.hpp"

#include <QApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include <cmath>
#include <cstdio>
#include <string_view>

namespace orvanta::app {

namespace {
// Printed to stdout by RunApplication for -h or --help before any Qt object exists, so it works on
// a machine with no display; it is German like the window's texts.
constexpr const char* kHelp =
    "Aufruf: orvanta [Qt-Optionen]\n"
    "Öffnet das Fenster von Orvanta: Höhe, Breite, Jahr und Monat eingeben, Schriften und Farben\n"
    "wählen, \"Anzeigen und Speichern\" schreibt monat_<Monatsname>.bmp in den aktuellen Ordner,\n"
    "\"Komplettes Jahr speichern\" alle zwölf Monate; beide nach den Menüs Seite und Feiertage.\n"
    "\n"
    "  -h, --help       diese Hilfe\n"
    "  -V, --version    Versionsnummer\n"
    "\n"
    "Ohne Fenster, für Skripte: orvanta-cli --help\n";
} // namespace

// The translator is parented to app, so it lives as long as the application once it is installed;
// a failed load deletes it at once instead of leaving an unused child behind.
bool InstallQtTranslations(QCoreApplication& app) {
    // German whatever the locale: the window's own texts are German too.
    auto* translator = new QTranslator(&app);
    // Looks only in Qt's own translations folder, and load returns false when qtbase_de.qm is not
    // there.
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // The result is installTranslator's own, so false also covers a catalogue that loaded but was
    // refused.
    return QCoreApplication::installTranslator(translator);
}

int RunApplication(int argc, char** argv) {
    // The window's PDF files are orvanta-cli's bytes for the same settings.
    UseDeterministicHashes();
    // Answered before Qt starts, so that they work without a display.
    for (int i = 1; i < argc; ++i) {
        // Every argument is checked, not just the first, so "orvanta -style fusion --help" still
        // prints the help; the first help or version flag found decides.
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "-V" || arg == "--version") {
            // ORVANTA_VERSION has to be a string literal, since it is joined to the literals
            // beside it at compile time.
            std::fputs("orvanta " ORVANTA_VERSION "\n", stdout);
            return 0;
        }
    }
    // Built before Qt starts; the steps after QApplication overwrite parts of it: pixels per inch
    // from the screen and the palette from the desktop.
    TJobContext context = ContextFromEnvironment();
    PrepareJobProcess(TOutputDirectory());
    // QApplication may take its own options out of argc and argv; the loop above has already seen
    // the full list.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta"));
    if (!InstallQtTranslations(app))
        std::fputs("orvanta: Qts deutsche Übersetzungen (qtbase_de.qm aus dem Paket qt6-translations-l10n) "
                   "fehlen; die Dialoge von Qt bleiben englisch.\n",
                   stderr);
    // primaryScreen can be null, and then the context keeps the PixelsPerInch it came with.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Rounded logical DPI, e.g. 95.6 gives 96; zero or less is ignored so that the earlier
        // value stays.
        const int ppi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
        if (ppi > 0) context.Render.PixelsPerInch = ppi;
    }
    context.Render.Palette = DesktopSystemPalette();
    TMainWindow window;
    // The context is handed over before the window is shown and the event loop runs, so the first
    // click already plans with the screen's DPI and the desktop's palette.
    window.Form1->SetContext(context);
    window.show();
    return QApplication::exec();
}

} // namespace orvanta::app
