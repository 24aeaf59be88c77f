#pragma once

#include <QIconEngine>
#include <QList>
#include <QSize>
#include <QString>

// An icon drawn from one of the program's SVG pictures when a size of it is first asked for, not
// before: the start-up draws only the pictures it shows, at the size it shows them. The drawings are
// kept in the application's pixmap cache, so every icon of the same picture shares them.
class PictureIconEngine final : public QIconEngine {
public:
    // `sizes` are the sizes the icon offers (what availableSizes() reports).
    PictureIconEngine(QString svgPath, QList<QSize> sizes);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
    bool isNull() override;

private:
    QString path_;
    QList<QSize> sizes_;
};
