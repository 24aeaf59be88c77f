#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

// The program's pictures. Each is an SVG file under resources/, compiled into the program, drawn on a
// grid of 16 × 16 units: the 32 pictures of imlIcons (numbered from 1, as the toolbar and the channel
// tree use them), the window's icon (the same file the desktop shows in its menu) and the picture of
// the new-message dialog.
class Pictures final {
public:
    static constexpr int kPictureCount = 32;
    static constexpr int kPictureSize = 16;

    // The numbers that name what a picture shows.
    enum Picture : int {
        BackMessage = 1,
        ForwardMessage = 2,
        Up = 3,
        Down = 4,
        BlankPage = 5,
        TextPage = 6,
        Printer = 7,
        Envelope = 8,
        OpenEnvelope = 9,
        AddressBook = 10,
        Gear = 11,
        Question = 12,
        ClosedGroup = 13,
        OpenGroup = 14,
        Pager = 15,
        Channel = 16,
        Unread = 17,
        Read = 18,
        SmallFlashPanel = 19,
        LargeFlashPanel = 20,
        ClockFace = 21,
        Bell = 22,
        Calendar = 23,
        SmallScrollBoard = 24,
        LargeScrollBoard = 25,
        Protect = 26,
        Unprotect = 27,
        Find = 28,
        Favourite = 29,
        Delete = 30,
        CheckNew = 31,
        Information = 32,
    };

    Pictures() = delete;

    // The resource path of picture `number` (1 to 32); empty for any other number.
    static QString path(int number);
    static inline const QString kWindowIconPath = QStringLiteral(":/vorlix.svg");
    static inline const QString kArrivalPath = QStringLiteral(":/pictures/arrival.svg");

    // One picture of imlIcons, with a sharp double-size version for high-density screens; a null icon
    // for any other number.
    static QIcon picture(int number);
    // The whole list, picture 1 first.
    static QList<QIcon> imlIcons();
    // The picture drawn at a size of `pixels`; a null pixmap for a number outside the list.
    static QPixmap pixmap(int number, int pixels = kPictureSize);

    // The main window's icon: the pager card, in the sizes a desktop asks for.
    static QIcon windowIcon();
    // The 32 × 32 picture of the new-message dialog: a page arriving on the pager.
    static QPixmap arrivalPicture();

    // Any SVG file drawn into a square of `pixels`.
    static QPixmap render(const QString& svgPath, int pixels);
};
