#include "platform/InstanceChannel.h"

// Windows has no channel to the running copy yet: a second start shows its box and ends, and the
// running window stays where it is.

struct InstanceChannel::Server {};

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}
InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::socketBeside(const QString& lockPath) { return lockPath + QStringLiteral(".socket"); }
bool InstanceChannel::listen(const QString&) { return false; }
std::optional<QString> InstanceChannel::askFolder(const QString&, int) { return std::nullopt; }
bool InstanceChannel::askToComeForward(const QString&, int) { return false; }
