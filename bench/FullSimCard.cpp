#include "FullSimCard.h"

#include "cardsim/SimCard.h"
#include "text/Cp932.h"

#include <optional>

QString fullCardSampleText() {
    return QStringLiteral("明日の会議は午後三時から第二会議室で行います。資料を持参してください。ABC 123");
}

bool makeFullSimCard(const QString& folder) {
    const std::filesystem::path path(folder.toStdString());
    std::string error;
    if (!cardsim::Card::create(path, &error))
        return false;
    std::optional<cardsim::Card> sim = cardsim::Card::open(path, &error);
    if (!sim)
        return false;
    const std::string text = cp932::encode(fullCardSampleText()).bytes.left(cardsim::kTextBytes).toStdString();
    for (int i = 0; i < cardsim::kCapacity; ++i) {
        cardsim::Page page;
        page.state = 0x80;
        page.year = 30;
        page.month = 12;
        page.day = 20;
        page.text = text;
        if (!sim->receive(page, &error))
            return false;
    }
    return sim->refresh();
}
