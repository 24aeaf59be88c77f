/*
 * Gives Qt's accessibility layer its interfaces for two kinds of widget. Qt hands the registered
 * factory a class name and an object, and gets back a new interface, or null when the factory has
 * no answer for that name. The picture box interface stores no text: its text queries ask the
 * widget again, so the answers follow what the box shows at that moment.
 */
#include "ui/AccessibleWidgets.h"

#include "ui/PictureBox.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

// A picture box as read-only text: the text it shows, with no caret and no selection.
class PictureBoxText final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PictureBoxText(PictureBox* box) : QAccessibleWidget(box, QAccessible::StaticText) {}

    // QAccessibleWidget knows nothing of the text interface added here, so without this branch Qt
    // would find no text methods on the box.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return shown();
        return QAccessibleWidget::text(t);
    }

    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        // One copy serves both clamps and the cut, so the offsets fit the string they index. A
        // negative end means the end of the text: with five characters, (-2, -1) gives all five,
        // while (3, 1) has its end raised to 3 and gives an empty string.
        const QString all = shown();
        startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
        endOffset = endOffset < 0 ? static_cast<int>(all.size())
                                  : std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    // The cast holds because the constructor takes nothing but a PictureBox.
    QString shown() const { return static_cast<const PictureBox*>(object())->shownText(); }
};

QAccessibleInterface* describe(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // The names are compared as strings, so renaming either class without changing its literal
    // here would silently lose its description.
    if (className == QLatin1StringView("PictureBox"))
        return new PictureBoxText(static_cast<PictureBox*>(widget));
    // The new-message dialog is an alert, which screen readers speak as it appears.
    if (className == QLatin1StringView("frmInform"))
        return new QAccessibleWidget(widget, QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

void AccessibleWidgets::install() {
    static const bool installed = [] {
        QAccessible::installFactory(&describe);
        return true;
    }();
    (void)installed;
}
