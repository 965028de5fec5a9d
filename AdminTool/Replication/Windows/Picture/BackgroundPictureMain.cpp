// Draws the replication graph's default background, a blue map-like
// picture, into the file named on the command line (a build step); answers
// --help with its usage and refuses any other option.

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kUsage = "usage: replication_background_picture OUTPUT.jpg\n";

}  // namespace

int main(int argc, char** argv) {
    // The one operand is a file name: an option is answered, never taken
    // for a picture's name ("--help" wrote a picture named so).
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        std::fputs("Draws the replication graph's default background picture into OUTPUT.jpg.\n", stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    constexpr int width = 1600;
    constexpr int height = 800;
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sea(0, 0, 0, height);
    sea.setColorAt(0, QColor(16, 40, 92));
    sea.setColorAt(1, QColor(8, 22, 58));
    painter.fillRect(picture.rect(), sea);
    // Land: soft blobs traced around a few centres.
    const struct {
        double x, y, radius;
    } lands[] = {{300, 260, 170}, {470, 560, 120}, {820, 240, 150}, {900, 470, 110}, {1240, 300, 190}, {1380, 620, 80}};
    painter.setPen(QPen(QColor(90, 150, 220), 2));
    painter.setBrush(QColor(36, 78, 150));
    for (const auto& land : lands) {
        QPainterPath path;
        for (int step = 0; step <= 72; ++step) {
            const double angle = step * 2 * M_PI / 72;
            const double wobble = 1 + 0.18 * std::sin(3 * angle + land.x) + 0.09 * std::sin(7 * angle + land.y);
            const QPointF point(land.x + land.radius * wobble * std::cos(angle),
                                land.y + 0.7 * land.radius * wobble * std::sin(angle));
            if (step == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        painter.drawPath(path);
    }
    // Lines of latitude and longitude.
    painter.setPen(QPen(QColor(70, 110, 180, 90), 1));
    for (int x = 0; x <= width; x += 100) painter.drawLine(x, 0, x, height);
    for (int y = 0; y <= height; y += 100) painter.drawLine(0, y, width, y);
    painter.end();
    return picture.save(QString::fromLocal8Bit(argv[1]), "JPG", 85) ? 0 : 1;
}
