#pragma once

#include "history/HistoryPage.h"

#include <QString>

// A line of the history's result list: the message list's line (marker, number, date, time, text)
// with the date in full, a blank and yyyy/MM/dd.
QString formatHistoryLine(const HistoryPage& page, int lineNumber);
