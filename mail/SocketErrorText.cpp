#include "mail/SocketErrorText.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace {

struct ErrorText {
    int code;
    const char16_t* text;
};

// Sorted by code.
constexpr std::array kErrorTexts{
    ErrorText{10004, u"呼び出しが取り消された。"},
    ErrorText{10013, u"指定されたアドレスは、ブロードキャストパケットの送信をサポートしていない。"},
    ErrorText{10014, u"32ビットインターネットアドレス指定に誤りがあります。"},
    ErrorText{10022, u"関数の呼び出し順番に誤りがある。"},
    ErrorText{10024, u"利用可能なファイル番号が存在しない。"},
    ErrorText{10035, u"このソケットはノンブロッキング型である。"},
    ErrorText{10036, u"ブロッキング呼び出し進行中。"},
    ErrorText{10037, u"ノンブロッキング型の処理を処理中。"},
    ErrorText{10038, u"ソケット以外を指定した。"},
    ErrorText{10039, u"リモートアドレスが指定されていない。"},
    ErrorText{10040, u"データがバッファより大きいので切りつめられた。"},
    ErrorText{10041, u"ソケットは指定されたプロトコルをサポートしていない。"},
    ErrorText{10042, u"プロトコルのオプションに誤りがある。"},
    ErrorText{10043, u"指定されたプロトコルはサポートされていない。"},
    ErrorText{10044, u"指定されたソケットタイプはサポートされていない。"},
    ErrorText{10045, u"指定されたソケットがサポートしていない操作である。"},
    ErrorText{10046, u"指定されたアドレスファミリがサポートされていない。"},
    ErrorText{10047, u"指定されたプロトコルでは、指定されたアドレスファミリがサポートされていない。"},
    ErrorText{10048, u"指定されたアドレスは使用中。"},
    ErrorText{10049, u"指定されたアドレスは使用できない。"},
    ErrorText{10050, u"ネットワークがダウンしている。"},
    ErrorText{10051, u"リモートホストのネットワークに接続できない。"},
    ErrorText{10052, u"ネットワークから切断された。"},
    ErrorText{10053, u"ネットワーク不良で接続が中止された。"},
    ErrorText{10054, u"リモートホストから切断された。"},
    ErrorText{10055, u"バッファ領域不足。"},
    ErrorText{10056, u"ソケットはすでに接続されている。"},
    ErrorText{10057, u"ソケットが接続されていない。"},
    ErrorText{10058, u"ソケットがシャットダウンされている。"},
    ErrorText{10060, u"接続処理タイムアウト。"},
    ErrorText{10061, u"接続が拒否された。"},
    ErrorText{10064, u"リモートホストがダウンしている。"},
    ErrorText{10065, u"ホストへのルートが存在しない。"},
    ErrorText{10067, u"プロセスが多すぎます。"},
    ErrorText{10091, u"ネットワークサブシステムに通信するための準備ができていない。"},
    ErrorText{10092, u"指定されたバージョンがサポートされていない。"},
    ErrorText{10093, u"WSAStartup関数を呼び出していないか、失敗しています。"},
    ErrorText{11001, u"ホストが見つからない。"},
    ErrorText{11002, u"権限があるホストが見つからない。"},
    ErrorText{11003, u"修復不可能なエラーが発生した。"},
    ErrorText{11004, u"データレコードの型が要求されていない。"},
};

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
    return errorString == QCoreApplication::translate("QNativeSocketEngine", message) ||
           errorString == QLatin1StringView(message);
}

} // namespace

QString SocketErrorText(int code) {
    const auto* it = std::lower_bound(kErrorTexts.begin(), kErrorTexts.end(), code,
                                      [](const ErrorText& e, int c) { return e.code < c; });
    if (it != kErrorTexts.end() && it->code == code)
        return QString::fromUtf16(it->text);
    return u'(' + QString::number(code) + u')';
}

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
        return kNetworkDown;
    case E::UnknownSocketError:
        break;
    }
    // An error Qt cannot name: the connection was given up.
    return kConnectionAborted;
}
