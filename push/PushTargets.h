#pragma once

#include "platform/SecretStore.h"
#include "push/ForwardRule.h"
#include "push/PushTarget.h"

#include <memory>

class Clock;
class CommandTurns;

// The target of a rule, with its secret from the keyring (empty: none).
std::unique_ptr<PushTarget> makePushTarget(const ForwardRule& rule, const QString& secret, const Clock& clock,
                                           CommandTurns& commandTurns);

// Why a rule cannot go with what the keyring answered (its URL needs the secret, and there is
// none), as a line for mail.log; empty when it can.
QString heldWithoutSecret(const ForwardRule& rule, SecretStore::Status status, const QString& secret);

// The page a rule's test sends: today's date and time, call A, a text that says what it is.
PageFields samplePage(const QString& station, const QDateTime& now);
