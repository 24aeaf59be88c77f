/*
 * The test drives one simulated card from two sides. The simulator works directly on the folder at
 * cardPath, putting pages in and reading the request log back, while the program's own objects
 * reach the same folder as drive D. The log is kept with the folder, so commands() reads afresh
 * what was logged since the last clearLog(). Call settle() before commands(), because the queue
 * works on its own thread.
 */
#include "SimCardRig.h"

#include "cardsim/RequestLog.h"
#include "cardsim/SimCard.h"
#include "text/Cp932.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <stdexcept>

namespace {
std::filesystem::path pathOf(const QString& folder) {
    return std::filesystem::path(folder.toStdString());
}
} // namespace

SimCardRig::SimCardRig() {
    std::string error;
    if (!cardsim::Card::create(pathOf(cardPath), &error))
        throw std::runtime_error(error);
    // The card must exist in the folder before the drive is mapped and opened.
    drives.map('D', cardPath);
    openCard();
    clearLog();
}

SimCardRig::~SimCardRig() {
    // The queue is finished first, since its thread uses the buffers and the driver released next.
    queue.finish();
    card.releaseBuffers();
    card.closeDriver();
}

std::vector<qint32> SimCardRig::receive(const std::vector<Page>& pages) {
    std::string error;
    std::optional<cardsim::Card> sim = cardsim::Card::open(pathOf(cardPath), &error);
    if (!sim)
        throw std::runtime_error(error);
    std::vector<qint32> numbers;
    for (const Page& p : pages) {
        cardsim::Page page;
        page.state = p.state;
        // One byte holds the years since 1996: 2026 is stored as 30, and years outside 1996 to
        // 2251 would wrap.
        page.year = static_cast<std::uint8_t>(p.at.date().year() - 1996);
        page.month = static_cast<std::uint8_t>(p.at.date().month());
        page.day = static_cast<std::uint8_t>(p.at.date().day());
        page.hour = static_cast<std::uint8_t>(p.at.time().hour());
        page.minute = static_cast<std::uint8_t>(p.at.time().minute());
        page.callType = p.callType;
        page.text = cp932::encode(p.text).bytes.toStdString();
        if (!sim->receive(page, &error))
            throw std::runtime_error(error);
        // The simulator has filled in the number while receiving the page.
        numbers.push_back(static_cast<qint32>(page.number));
    }
    sim->refresh();
    clearLog();
    return numbers;
}

bool SimCardRig::settle() {
    return settleQueue(queue);
}

std::vector<std::string> SimCardRig::commands() const {
    std::vector<std::string> out;
    for (const cardsim::LoggedRequest& r : cardsim::readRequestLog(pathOf(cardPath))) {
        if (!r.command)
            continue;
        const cardsim::LoggedCommand& c = *r.command;
        // A refresh counts as one only with number 0.
        if (c.code == CardConnection::RefreshFileCommand && c.subCode == CardConnection::RefreshSubCode &&
            c.number == 0)
            out.push_back(kRefresh);
        else if (c.code == CardConnection::DeleteCommand && c.subCode == CardConnection::DeleteSubCode)
            out.push_back(deletion(static_cast<qint32>(c.number)));
        else if (c.code == CardConnection::SetAttributesCommand &&
                 c.subCode == CardConnection::SetAttributesSubCode)
            out.push_back(attributes(static_cast<qint32>(c.number), c.protect, c.read));
        else
            out.push_back("command " + std::to_string(c.code) + "/" + std::to_string(c.subCode) + " " +
                          std::to_string(c.number));
    }
    return out;
}

void SimCardRig::clearLog() {
    cardsim::clearRequestLog(pathOf(cardPath));
}

bool settleQueue(CardCommandQueue& queue) {
    // Real time, not the rig's fake clock; it is checked between rounds, so a slow handler can
    // overrun it.
    const QDeadlineTimer deadline(30000);
    while (queue.pending() > 0) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // One more round handles events still posted when the count reached zero.
    QCoreApplication::processEvents();
    return true;
}

std::string attributes(qint32 number, int protect, int read) {
    return "attributes " + std::to_string(number) + " protect=" + std::to_string(protect) +
           " read=" + std::to_string(read);
}

std::string deletion(qint32 number) {
    return "delete " + std::to_string(number);
}
