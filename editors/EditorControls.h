#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidgetItem;
class QPushButton;
class QWidget;
class Prompts;
namespace atomicsaver {
struct SaveResult;
}

// What the four editor windows share: their controls placed in twips, the rows of the two list
// editors with the pair each row stands for, and the messages of a refused or failed save.
namespace editorcontrols {

// The window flags of an editor: a normal window with a title and a close box, no minimise and no
// maximise button.
inline constexpr auto kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

void fillBackground(QWidget* widget, const QColor& colour);

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QFont& font, int left, int top,
              int width, int height);
QLineEdit* textBox(QWidget* parent, const QString& name, const QFont& font, int left, int top, int width,
                   int height);
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QFont& font, int left,
                    int top, int width, int height);

// A list row: the text shown, and the two texts the user entered, kept beside it.
void setPairRow(QListWidgetItem& row, const QString& text, const QString& first, const QString& second);
QString firstOf(const QListWidgetItem& row);
QString secondOf(const QListWidgetItem& row);

// Shows why the first refused character of `texts` cannot go to `target` and returns true; false
// when every text can be saved.
bool refuseUnstorable(Prompts& prompts, const QStringList& texts, bool quotedFields, const QString& target);

// Shows why a save failed and returns true; false when it succeeded.
bool reportSaveFailure(Prompts& prompts, const atomicsaver::SaveResult& result, const QString& fileName);

// A message of the editors: caption "Vorlix", an exclamation mark and OK.
void warn(Prompts& prompts, const QString& text);

} // namespace editorcontrols
