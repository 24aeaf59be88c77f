#pragma once

#include "viewer/MessageLayout.h"

#include <QString>

class TextMetrics;

// A flash panel's message laid out on its surface: character after character, each moved to the
// start of the next line (one line's height lower) when it would reach the surface's width less
// 100 twips. The message pane breaks its lines by the same rule; a panel has no link.
MessageLayout PanelLayout(const TextMetrics& surfaceFont, double surfaceWidth, const QString& text);
