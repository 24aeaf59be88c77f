// The floor of the start-up benchmark: a plain Qt main window with the widgets the program's window
// shows at its first frame, holding the same text, and nothing of the program behind them: a menu
// bar with the program's three menus, a toolbar of twelve buttons with pictures, the channel tree
// with its fourteen nodes, the message list filled with the lines `vorlix-card list` gives for the
// card (the program's "all messages" list), the newest message's text in a pane in the program's
// 12-point gothic, and a status bar of three panels, in the Japanese fonts the program asks for.
//
//   bare_window TITLE [LINES_FILE]
#include "channels/ChannelNodes.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

QFont gothic(double points, bool fixedPitch) {
    QFont font;
    font.setFamilies(fixedPitch ? QStringList{QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic")}
                                : QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic")});
    font.setPointSizeF(points);
    return font;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bare"));

    // The list's lines, each as the program shows it; the newest message's text is the last line's
    // after its marker, number, date and time.
    QStringList lines;
    if (argc > 2) {
        QFile in(QString::fromLocal8Bit(argv[2]));
        if (in.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    const QString newest = lines.isEmpty() ? QString() : lines.last().mid(22).trimmed();

    for (const char16_t* caption : {u"ﾌｧｲﾙ(&F)", u"表示(&V)", u"ｵﾌﾟｼｮﾝ(&H)"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf16(caption));
        menu->addAction(QStringLiteral("…"));
    }
    QToolBar* toolbar = window.addToolBar(QStringLiteral("tbToolBar"));
    const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_ArrowUp,         QStyle::SP_ArrowDown,        QStyle::SP_DialogSaveButton,
        QStyle::SP_TrashIcon,       QStyle::SP_FileDialogContentsView, QStyle::SP_BrowserReload,
        QStyle::SP_ComputerIcon,    QStyle::SP_DesktopIcon,      QStyle::SP_DriveHDIcon,
        QStyle::SP_DriveFDIcon,     QStyle::SP_DialogHelpButton, QStyle::SP_FileIcon};
    for (const QStyle::StandardPixmap p : pictures)
        toolbar->addAction(app.style()->standardIcon(p), QString());

    auto* central = new QWidget(&window);
    auto* layout = new QHBoxLayout(central);
    auto* tree = new QTreeWidget(central);
    tree->setHeaderHidden(true);
    tree->setFont(gothic(9, false));
    std::map<int, QTreeWidgetItem*> nodes;
    for (const FixedChannelNode& n : kFixedChannelNodes) {
        const QStringList caption{n.caption.toString()};
        QTreeWidgetItem* item = n.parent == 0 ? new QTreeWidgetItem(tree, caption)
                                              : new QTreeWidgetItem(nodes[n.parent], caption);
        nodes[n.index] = item;
    }
    tree->expandItem(nodes[1]);
    auto* right = new QWidget(central);
    auto* column = new QVBoxLayout(right);
    auto* list = new QListWidget(right);
    list->setFont(gothic(9.75, true));
    list->addItems(lines);
    list->setCurrentRow(list->count() - 1);
    auto* pane = new QLabel(newest, right);
    pane->setFont(gothic(12, false));
    pane->setWordWrap(true);
    pane->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pane->setAutoFillBackground(true);
    column->addWidget(list, 2);
    column->addWidget(pane, 1);
    layout->addWidget(tree, 1);
    layout->addWidget(right, 3);
    window.setCentralWidget(central);
    window.statusBar()->setFont(gothic(9, false));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("ｽﾃｰﾀｽ")), 1);
    window.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("2026/12/20")));
    window.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("12:00")));
    window.resize(433, 433); // the program's window at its designed 6500 twips
    window.show();
    return QApplication::exec();
}
