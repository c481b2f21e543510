// Lists the pictures among its arguments that are of one colour (or cannot be
// read) and exits 1 when there is one: scripts/test runs it on the pictures a
// test run wrote into build/screenshots, since a blank picture shows nothing a
// reader can judge.

#include <QImage>
#include <QString>

#include <cstdio>

namespace {

bool oneColour(const QImage& picture)
{
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = p.pixel(0, 0);
    for (int y = 0; y < p.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        for (int x = 0; x < p.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int blank = 0;
    for (int i = 1; i < argc; ++i) {
        const QImage picture(QString::fromLocal8Bit(argv[i]));
        if (picture.isNull() || oneColour(picture)) {
            std::printf("  %s%s\n", argv[i], picture.isNull() ? " (unreadable)" : "");
            ++blank;
        }
    }
    return blank ? 1 : 0;
}
