#include "application.hpp"

#include "form1.hpp"

#include "orvanta/calendar.hpp"
#include "orvanta/save.hpp"

#include <QApplication>
#include <QScreen>

#include <cmath>
#include <csignal>

namespace orvanta::app {

int RunApplication(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit fails the write instead of killing us
    LoadMonthNames();
    RemoveStaleTemporaries(TOutputDirectory());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        SetScreenPixelsPerInch(static_cast<int>(std::lround(screen->logicalDotsPerInchY())));
    SyncSystemPalette();
    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}

} // namespace orvanta::app
