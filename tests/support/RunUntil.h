#pragma once

#include <QEventLoop>
#include <QTimer>

namespace testsupport {

// Runs the event loop until `done` holds or `ms` have passed; the result is `done`. Unlike
// QTest::qWaitFor it does not sleep between rounds, so a dialogue of many short exchanges on
// loopback runs at the speed of the loop.
template <typename Predicate> bool runUntil(Predicate done, int ms = 20000) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

} // namespace testsupport
