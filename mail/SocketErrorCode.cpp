/*
 * Turns Qt's error kinds into Windows Sockets numbers. The kind alone decides, except for a
 * network error, where the message is compared with Qt's own wordings. Proxy refusals, closures,
 * timeouts and unknown hosts share the numbers of their direct counterparts. Each number returned
 * here has an entry in the table of SocketErrorText; a new one without an entry would show as a
 * bare number in parentheses.
 */
#include "mail/SocketErrorCode.h"

#include <QCoreApplication>

namespace {

// Windows Sockets numbers.
constexpr int kWouldBlock = 10035;
constexpr int kInvalidCall = 10022;
constexpr int kAlready = 10037;
constexpr int kMessageSize = 10040;
constexpr int kFamilyNotSupported = 10047;
constexpr int kAccess = 10013;
constexpr int kAddressInUse = 10048;
constexpr int kAddressNotAvailable = 10049;
constexpr int kNetworkDown = 10050;
constexpr int kNetworkUnreachable = 10051;
constexpr int kConnectionAborted = 10053;
constexpr int kConnectionReset = 10054;
constexpr int kNoBuffers = 10055;
constexpr int kTimedOut = 10060;
constexpr int kRefused = 10061;
constexpr int kHostUnreachable = 10065;
constexpr int kHostNotFound = 11001;

// Qt reports these system errors all as a network error and names them only in its message.
bool saysNetworkError(const QString& errorString, const char* message) {
    // Qt's message comes in the language of an installed translator, so it is compared with the
    // translation and then with the English source text. The whole text must match, not a part of
    // it.
    return errorString == QCoreApplication::translate("QNativeSocketEngine", message) ||
           errorString == QLatin1StringView(message);
}

} // namespace

int socketErrorCode(QAbstractSocket::SocketError error, const QString& errorString) {
    using E = QAbstractSocket::SocketError;
    switch (error) {
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
        return kRefused;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
        return kConnectionReset;
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
        return kHostNotFound;
    case E::SocketAccessError:
    case E::ProxyAuthenticationRequiredError:
        return kAccess;
    case E::SocketResourceError:
        return kNoBuffers;
    case E::SocketTimeoutError:
    case E::ProxyConnectionTimeoutError:
        return kTimedOut;
    case E::DatagramTooLargeError:
        return kMessageSize;
    case E::AddressInUseError:
        return kAddressInUse;
    case E::SocketAddressNotAvailableError:
        return kAddressNotAvailable;
    case E::UnsupportedSocketOperationError:
        return kFamilyNotSupported;
    case E::UnfinishedSocketOperationError:
        return kAlready;
    case E::OperationError:
        return kInvalidCall;
    case E::TemporaryError:
        return kWouldBlock;
    // Proxy protocol and TLS failures have no socket number of their own, so they count as an
    // aborted connection.
    case E::ProxyProtocolError:
    case E::SslHandshakeFailedError:
    case E::SslInternalError:
    case E::SslInvalidUserDataError:
        return kConnectionAborted;
    case E::NetworkError:
        if (saysNetworkError(errorString, "Network unreachable"))
            return kNetworkUnreachable;
        if (saysNetworkError(errorString, "Host unreachable"))
            return kHostUnreachable;
        if (saysNetworkError(errorString, "Connection timed out"))
            return kTimedOut;
        if (saysNetworkError(errorString, "Connection refused"))
            return kRefused;
        // Any other wording gives 10050, so a message that Qt words differently loses the
        // distinction but still yields a number.
        return kNetworkDown;
    case E::UnknownSocketError:
        break;
    }
    // An error Qt cannot name: the connection was given up.
    return kConnectionAborted;
}
