#pragma once

#include <QAbstractSocket>
#include <QString>

// The Windows Sockets number of a socket error as Qt reports it on any system, so every system
// shows the same texts (SocketErrorText). `errorString` tells apart the errors Qt reports under one
// kind (an unreachable network and an unreachable host are both a network error).
int socketErrorCode(QAbstractSocket::SocketError error, const QString& errorString);
