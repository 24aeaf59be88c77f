/*
 * Answers one-line requests from a second start over a Unix socket, and makes those requests for
 * that second start. listen() binds the socket and sets a notifier on it; each accepted connection
 * gets its own notifier, gathers bytes until a line is complete, and is answered and closed. This
 * side runs from the event loop without blocking, with its state in Server. The asking side,
 * ask(), blocks up to its timeouts and serves both static questions. Both sides check that the
 * other belongs to the same user.
 */
#include "platform/InstanceChannel.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The requests, one line each; the running copy answers one line and closes.
constexpr char kAskFolder[] = "folder\n";
constexpr char kAskForward[] = "forward\n";
// A request longer than this is not one of ours.
constexpr size_t kLongestRequest = 64;

bool addressOf(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero byte: with 108 bytes in sun_path, a name of 107
    // fits and one of 108 is refused instead of cut off.
    if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    return true;
}

// Only a process of the same user may ask anything of the running copy.
bool peerIsUser(int fd) {
    // The kernel fills in the user id, so the other side cannot choose it; a failed lookup counts
    // as a stranger.
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

// One request to the running copy and its one-line answer; nothing when none answered in time.
std::optional<QByteArray> ask(const QString& socketPath, const char* request, int timeoutMs) {
    sockaddr_un address{};
    if (!addressOf(socketPath, address))
        return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    // 2500 ms become 2 s and 500000 microseconds. The limit holds for each send and receive by
    // itself.
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::optional<QByteArray> answer;
    // The peer is checked before the send, so another user's socket at this path gets no request.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && peerIsUser(fd) &&
        ::send(fd, request, std::strlen(request), MSG_NOSIGNAL) == static_cast<ssize_t>(std::strlen(request))) {
        QByteArray line;
        char buffer[512];
        // The answer is a folder's name: bounded like one.
        while (line.size() < 8192 && !line.contains('\n')) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            line.append(buffer, n);
        }
        // An answer without its line end was cut short and counts as none.
        if (line.contains('\n'))
            answer = line.left(line.indexOf('\n'));
    }
    ::close(fd);
    return answer;
}

} // namespace

struct InstanceChannel::Server {
    int fd = -1;
    QByteArray folder;
    std::unique_ptr<QSocketNotifier> accepting;
    // The connections being read, each with what has come so far.
    struct Connection {
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray request;
    };
    std::map<int, Connection> connections;

    // A notifier does not own its descriptor, so the descriptors are closed here.
    ~Server() {
        for (auto& [cfd, c] : connections)
            ::close(cfd);
        if (fd >= 0)
            ::close(fd);
    }
};

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

InstanceChannel::~InstanceChannel() {
    // Only a copy that did listen removes the socket; one whose listen() failed or was never
    // called leaves the path alone.
    if (server_ && server_->fd >= 0)
        ::unlink(QFile::encodeName(path_).constData());
}

QString InstanceChannel::socketBeside(const QString& lockPath) {
    QString base = lockPath;
    if (base.endsWith(QStringLiteral(".lock")))
        base.chop(5);
    return base + QStringLiteral(".socket");
}

bool InstanceChannel::listen(const QString& folder) {
    sockaddr_un address{};
    if (!addressOf(path_, address))
        return false;
    auto server = std::make_unique<Server>();
    server->folder = folder.toUtf8();
    server->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server->fd < 0)
        return false;
    // The caller holds the lock, so a socket found here was left by a copy that is gone.
    ::unlink(address.sun_path);
    // Made for the user alone, whatever the runtime folder's mode.
    const mode_t previous = ::umask(0077);
    const bool bound = ::bind(server->fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(previous);
    if (!bound || ::listen(server->fd, 4) != 0)
        return false;
    server->accepting = std::make_unique<QSocketNotifier>(server->fd, QSocketNotifier::Read);
    // The pointer stays good after the move into server_ below, which hands over ownership and
    // leaves the object in place.
    Server* s = server.get();
    connect(s->accepting.get(), &QSocketNotifier::activated, this, [this, s] {
        // One signal can stand for several waiting connections; the loop takes them until accept4
        // finds none or fails.
        for (;;) {
            const int cfd = ::accept4(s->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (cfd < 0)
                return;
            if (!peerIsUser(cfd)) {
                ::close(cfd);
                continue;
            }
            auto& c = s->connections[cfd];
            c.notifier = std::make_unique<QSocketNotifier>(cfd, QSocketNotifier::Read);
            connect(c.notifier.get(), &QSocketNotifier::activated, this, [this, s, cfd] {
                auto it = s->connections.find(cfd);
                if (it == s->connections.end())
                    return;
                char buffer[128];
                const ssize_t n = ::recv(cfd, buffer, sizeof buffer, 0);
                // Nothing to read yet: the connection stays open for the next signal.
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    return;
                if (n > 0)
                    it->second.request.append(buffer, n);
                const QByteArray& request = it->second.request;
                // A request may come in pieces: "fol" waits, and "der" with the line end completes
                // it. A peer that closes (n is 0), a read error or more than 64 bytes ends the
                // wait too.
                const bool complete = request.contains('\n');
                if (!complete && n > 0 && static_cast<size_t>(request.size()) <= kLongestRequest)
                    return;
                QByteArray answer;
                bool forward = false;
                // The whole text must match, so a request with a second line behind the first gets
                // no answer.
                if (request == kAskFolder) {
                    answer = s->folder + '\n';
                } else if (request == kAskForward) {
                    answer = "ok\n";
                    forward = true;
                }
                // Anything else, or a request cut short, gets no answer.
                if (!answer.isEmpty())
                    ::send(cfd, answer.constData(), static_cast<size_t>(answer.size()), MSG_NOSIGNAL);
                it->second.notifier->setEnabled(false);
                s->connections.erase(it);
                ::close(cfd);
                // Emitted last, when the connection is already closed and gone from the map.
                if (forward)
                    emit comeForwardRequested();
            });
        }
    });
    server_ = std::move(server);
    return true;
}

std::optional<QString> InstanceChannel::askFolder(const QString& socketPath, int timeoutMs) {
    const std::optional<QByteArray> answer = ask(socketPath, kAskFolder, timeoutMs);
    if (!answer)
        return std::nullopt;
    return QString::fromUtf8(*answer);
}

bool InstanceChannel::askToComeForward(const QString& socketPath, int timeoutMs) {
    // ask() has already cut off the line end, and a missing answer compares unequal.
    return ask(socketPath, kAskForward, timeoutMs) == QByteArray("ok");
}
