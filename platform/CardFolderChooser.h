#pragma once

#include <QString>
#include <optional>

// Asks the user for the folder of the card's volume (when none was found): nothing when cancelled.
class CardFolderChooser {
public:
    virtual ~CardFolderChooser() = default;
    virtual std::optional<QString> chooseCardFolder() = 0;
};
