#include "application.hpp"

#include "form1.hpp"

#include "orvanta/job.hpp"

#include <QApplication>
#include <QScreen>

#include <cmath>

namespace orvanta::app {

int RunApplication(int argc, char** argv) {
    TJobContext context = ContextFromEnvironment();
    PrepareJobProcess(TOutputDirectory());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta"));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int ppi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
        if (ppi > 0) context.Render.PixelsPerInch = ppi;
    }
    context.Render.Palette = DesktopSystemPalette();
    TForm1 Form1;
    Form1.SetContext(context);
    Form1.show();
    return QApplication::exec();
}

} // namespace orvanta::app
