// Draws an SVG picture as PNGs of the sizes asked for: render-icon SVG PIXELS PNG [PIXELS PNG]...
// For the desktop's icon theme, and for the pictures the program shows at start-up, which it then
// reads ready-drawn instead of drawing them (as it draws the other sizes, the same way).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fputs("usage: render-icon SVG PIXELS PNG [PIXELS PNG]...\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString svg = QString::fromLocal8Bit(argv[1]);
    QSvgRenderer renderer(svg);
    for (int arg = 2; arg + 1 < argc; arg += 2) {
        const int pixels = QByteArray(argv[arg]).toInt();
        if (!renderer.isValid() || pixels <= 0) {
            std::fprintf(stderr, "render-icon: cannot draw %s at %s pixels\n", argv[1], argv[arg]);
            return 1;
        }
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        if (!image.save(QString::fromLocal8Bit(argv[arg + 1]), "PNG"))
            return 1;
    }
    return 0;
}
