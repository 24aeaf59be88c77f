#include "ui/Pictures.h"

#include "ui/PictureIconEngine.h"

#include <QFile>
#include <QImageReader>
#include <QPixmapCache>
#include <array>

// The resource file lies in a static library: nothing would pull it into the program unless it is
// named once.
static void loadPictureResources() {
    static const bool loaded = [] {
        Q_INIT_RESOURCE(vorlix);
#ifdef VORLIX_RENDERED_PICTURES
        Q_INIT_RESOURCE(rendered);
#endif
        return true;
    }();
    (void)loaded;
}

namespace {

// The picture as the build drew it from the same file at this size (":/rendered/NAME-PIXELS.png"),
// read as the PNG it is (letting Qt guess the format would load every image format plugin); a null
// image when the build did not draw this size.
QImage readyDrawn(const QString& svgPath, int pixels) {
    const qsizetype slash = svgPath.lastIndexOf(u'/');
    const QString name = svgPath.mid(slash + 1).chopped(svgPath.endsWith(u".svg") ? 4 : 0);
    const QString file = u":/rendered/" + name + u'-' + QString::number(pixels) + u".png";
    if (!QFile::exists(file))
        return {};
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

namespace {

// The file of each picture, by number from 1; the file names begin with the number.
constexpr std::array<const char*, Pictures::kPictureCount> kFiles = {
    "01-back-message",
    "02-forward-message",
    "03-up",
    "04-down",
    "05-blank-page",
    "06-text-page",
    "07-printer",
    "08-envelope",
    "09-open-envelope",
    "10-address-book",
    "11-gear",
    "12-question",
    "13-closed-group",
    "14-open-group",
    "15-pager",
    "16-channel",
    "17-unread",
    "18-read",
    "19-small-flash-panel",
    "20-large-flash-panel",
    "21-clock-face",
    "22-bell",
    "23-calendar",
    "24-small-scroll-board",
    "25-large-scroll-board",
    "26-protect",
    "27-unprotect",
    "28-find",
    "29-favourite",
    "30-delete",
    "31-check-new",
    "32-information",
};

} // namespace

QString Pictures::path(int number) {
    if (number < 1 || number > kPictureCount)
        return {};
    return u":/pictures/" + QLatin1StringView(kFiles[static_cast<size_t>(number - 1)]) + u".svg";
}

QPixmap Pictures::render(const QString& svgPath, int pixels) {
    loadPictureResources();
    // Each picture is drawn once at each size and kept in the application's pixmap cache: the tree,
    // rebuilt at every repaint of the window's background, and the toolbar share the drawings.
    const QString key = u"vorlix-picture:" + svgPath + u':' + QString::number(pixels);
    QPixmap image;
    if (QPixmapCache::find(key, &image))
        return image;
    if (!QFile::exists(svgPath))
        return {};
    if (const QImage drawn = readyDrawn(svgPath, pixels); !drawn.isNull()) {
        image = QPixmap::fromImage(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QPixmapCache::insert(key, image);
        return image;
    }
    // Drawn through Qt's SVG image format, named, so that Qt SVG is loaded with the first picture drawn
    // here rather than at start; it draws the whole picture, anti-aliased, on a transparent square.
    QImageReader reader(svgPath, "svg");
    reader.setAutoDetectImageFormat(false);
    reader.setScaledSize(QSize(pixels, pixels));
    const QImage drawn = reader.read();
    if (drawn.isNull())
        return {};
    image = QPixmap::fromImage(drawn);
    QPixmapCache::insert(key, image);
    return image;
}

QPixmap Pictures::pixmap(int number, int pixels) {
    const QString file = path(number);
    return file.isEmpty() ? QPixmap() : render(file, pixels);
}

QIcon Pictures::picture(int number) {
    if (number < 1 || number > kPictureCount)
        return {};
    // Drawn when first shown; offered at the designed size and its double for high-density screens.
    return QIcon(new PictureIconEngine(
        path(number), {QSize(kPictureSize, kPictureSize), QSize(2 * kPictureSize, 2 * kPictureSize)}));
}

QList<QIcon> Pictures::imlIcons() {
    QList<QIcon> list;
    for (int n = 1; n <= kPictureCount; ++n)
        list.append(picture(n));
    return list;
}

QIcon Pictures::windowIcon() {
    QList<QSize> sizes;
    for (int size : {16, 24, 32, 48, 64, 128})
        sizes.append(QSize(size, size));
    return QIcon(new PictureIconEngine(kWindowIconPath, sizes));
}

QPixmap Pictures::arrivalPicture() {
    return render(kArrivalPath, 32);
}
