#pragma once

#include <QString>

// The texts of socket errors, by their Windows Sockets numbers, as shown after a failed send.
// A code without a text gives "(" + the code in decimal + ")".
QString SocketErrorText(int code);
