/*
 * Defines each logging category once, under the name that logging rules match; the threshold
 * passes warnings and critical messages and holds back debug and info.
 */
#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcCard, "vorlix.card", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCheck, "vorlix.check", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMail, "vorlix.mail", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFeed, "vorlix.feed", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPrint, "vorlix.print", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "vorlix.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFiles, "vorlix.files", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHistory, "vorlix.history", QtWarningMsg)
Q_LOGGING_CATEGORY(lcInstance, "vorlix.instance", QtWarningMsg)
