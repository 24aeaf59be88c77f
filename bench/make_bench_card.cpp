// Makes the card a benchmark starts the program on: `make_bench_card DIR` fills DIR with the 411
// messages the card holds, all unread, of varied texts (FullSimCard).
#include "FullSimCard.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bench_card DIR\n");
        return 2;
    }
    return makeFullSimCard(QString::fromLocal8Bit(argv[1]), FullCardOptions{411, 0, true}) ? 0 : 1;
}
