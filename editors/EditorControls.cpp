/*
 * Builds the editors' widgets from positions in twips and holds the helpers around their rows and
 * saves. A row carries its two entered texts as item data beside the text it shows, so they can be
 * read back without parsing that text. The two save helpers return true once they have shown a
 * message, which tells the caller to stop.
 */
#include "editors/EditorControls.h"

#include "editors/StorableText.h"
#include "platform/Prompts.h"
#include "text/AtomicSaver.h"
#include "ui/Colors.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <limits>

namespace editorcontrols {

namespace {
// Counted up from Qt::UserRole, so the pair does not collide with the roles Qt uses itself, such
// as the one behind setText.
enum PairRole { FirstRole = Qt::UserRole, SecondRole };
} // namespace

void fillBackground(QWidget* widget, const QColor& colour) {
    setDesignedColours(*widget, QPalette::Window, colour);
    // Without this a child widget would not paint the palette's window colour itself.
    widget->setAutoFillBackground(true);
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QFont& font, int left, int top,
              int width, int height) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(font);
    l->setGeometry(twips::rect(left, top, width, height));
    return l;
}

// The boxes take texts of any length.
QLineEdit* textBox(QWidget* parent, const QString& name, const QFont& font, int left, int top, int width,
                   int height) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFont(font);
    // QLineEdit otherwise stops at 32767 characters.
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setGeometry(twips::rect(left, top, width, height));
    return box;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QFont& font, int left,
                    int top, int width, int height) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(font);
    // Buttons in a QDialog are auto-default otherwise, and Enter in a text box could then press
    // one.
    b->setAutoDefault(false);
    b->setGeometry(twips::rect(left, top, width, height));
    return b;
}

void setPairRow(QListWidgetItem& row, const QString& text, const QString& first, const QString& second) {
    row.setText(text);
    row.setData(FirstRole, first);
    row.setData(SecondRole, second);
}

QString firstOf(const QListWidgetItem& row) {
    return row.data(FirstRole).toString();
}
QString secondOf(const QListWidgetItem& row) {
    return row.data(SecondRole).toString();
}

// Stops at the first refused text, so several bad texts give one message; an empty list gives
// false.
bool refuseUnstorable(Prompts& prompts, const QStringList& texts, bool quotedFields, const QString& target) {
    for (const QString& text : texts) {
        if (const std::optional<char32_t> refused = storabletext::firstRefused(text, quotedFields)) {
            warn(prompts, storabletext::refusedMessage(*refused, target));
            return true;
        }
    }
    return false;
}

bool reportSaveFailure(Prompts& prompts, const atomicsaver::SaveResult& result, const QString& fileName) {
    if (result.ok)
        return false;
    warn(prompts, storabletext::saveFailedMessage(fileName, result.error));
    return true;
}

void warn(Prompts& prompts, const QString& text) {
    prompts.show(text, QStringLiteral("Vorlix"), Prompts::Icon::Exclamation, Prompts::Buttons::Ok);
}

} // namespace editorcontrols
