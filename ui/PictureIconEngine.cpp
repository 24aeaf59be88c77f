#include "ui/PictureIconEngine.h"

#include "ui/Pictures.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

PictureIconEngine::PictureIconEngine(QString svgPath, QList<QSize> sizes)
    : path_(std::move(svgPath)), sizes_(std::move(sizes)) {
}

void PictureIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
    drawn.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, drawn);
}

QPixmap PictureIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) {
    // The pictures are square: drawn to the smaller side, as an icon of several sizes would be shown.
    const int side = std::min(size.width(), size.height());
    if (side <= 0)
        return {};
    const QPixmap normal = Pictures::render(path_, side);
    if (mode == QIcon::Normal || normal.isNull())
        return normal;
    // A disabled or selected icon looks as the style makes it, as for an icon of ready pictures.
    QStyleOption option;
    option.palette = QApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, normal, &option);
}

QSize PictureIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    const int side = std::min(size.width(), size.height());
    return {side, side};
}

QList<QSize> PictureIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
    return sizes_;
}

QString PictureIconEngine::key() const {
    return QStringLiteral("VorlixPicture");
}

QIconEngine* PictureIconEngine::clone() const {
    return new PictureIconEngine(path_, sizes_);
}

bool PictureIconEngine::isNull() {
    return path_.isEmpty();
}
