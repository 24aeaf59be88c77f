#pragma once

#include "push/ForwardRule.h"

#include <QList>
#include <QString>

// Ready-made webhook targets for the services people use most: the editor fills a rule with one,
// and the user puts in the service's own address (and its token, in the keyring). A chat webhook
// whose address carries its token has "{secret}" in its URL for it.
struct WebhookPreset {
    QString caption;
    WebhookTarget target;
};

const QList<WebhookPreset>& webhookPresets();
