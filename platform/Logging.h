#pragma once

#include <QLoggingCategory>

// The program's logging categories, one per subsystem. Each is off below warning by default and is
// switched with QT_LOGGING_RULES, for example QT_LOGGING_RULES="vorlix.card.debug=true" for every
// pager command, or "vorlix.*.debug=true" for all of them. mail.log stays the user's record of
// deliveries; these are for finding out what the program did.
Q_DECLARE_LOGGING_CATEGORY(lcCard)     // vorlix.card: the pager commands and the driver's answers
Q_DECLARE_LOGGING_CATEGORY(lcCheck)    // vorlix.check: the new-message check, each run and what it found
Q_DECLARE_LOGGING_CATEGORY(lcMail)     // vorlix.mail: mail forwarding, the outbox and its log
Q_DECLARE_LOGGING_CATEGORY(lcFeed)     // vorlix.feed: the display feed of the display windows
Q_DECLARE_LOGGING_CATEGORY(lcPrint)    // vorlix.print: printing a channel
Q_DECLARE_LOGGING_CATEGORY(lcSettings) // vorlix.settings: the settings store
Q_DECLARE_LOGGING_CATEGORY(lcFiles)    // vorlix.files: the program's data files that cannot be read
Q_DECLARE_LOGGING_CATEGORY(lcHistory)  // vorlix.history: the archive of every page
Q_DECLARE_LOGGING_CATEGORY(lcInstance) // vorlix.instance: the one-copy lock and its socket
