// The floor of the start-up benchmark: a bare Qt main window with a tree, a list and a status bar,
// titled as given on the command line.
#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QStatusBar>
#include <QTreeWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bare"));
    auto* central = new QWidget(&window);
    auto* layout = new QHBoxLayout(central);
    layout->addWidget(new QTreeWidget(central));
    layout->addWidget(new QListWidget(central));
    window.setCentralWidget(central);
    window.statusBar()->showMessage(QStringLiteral("ready"));
    window.resize(433, 433);
    window.show();
    return QApplication::exec();
}
