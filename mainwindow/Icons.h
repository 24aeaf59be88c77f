#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The program's pictures, drawn in code so that they look the same on every desktop: the 32 pictures
// of 16 × 16 pixels of imlIcons (numbered from 1, as the toolbar and the channel tree use them), the
// window's icon and the picture of the new-message dialog.
namespace icons {

inline constexpr int kPictureCount = 32;
inline constexpr int kPictureSize = 16;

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

// One picture of imlIcons (1 to 32), with a sharp double-size version for high-density screens;
// a null icon for any other number.
QIcon picture(int number);

// The whole list, picture 1 first.
QList<QIcon> imlIcons();

// The picture drawn at a size of `pixels` (a multiple of 16 stays sharp).
QPixmap pixmap(int number, int pixels = kPictureSize);

// The main window's icon: the pager card, in the sizes a desktop asks for.
QIcon windowIcon();

// The 32 × 32 picture of the new-message dialog: a page arriving on the pager.
QPixmap arrivalPicture();

} // namespace icons
