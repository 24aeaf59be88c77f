#pragma once

#include "platform/VolumeLabels.h"

#include <QDir>
#include <map>

// Drives of a test: letters mapped to folders, labels read like the system's mapping does.
class FolderVolumeLabels final : public VolumeLabels {
public:
    void map(char letter, const QString& folder) { folders_[letter] = folder; }
    void unmap(char letter) { folders_.erase(letter); }

    std::optional<QString> label(char letter) const override;
    QString rootPath(char letter) const override {
        const auto it = folders_.find(letter);
        return it == folders_.end() ? QString() : it->second;
    }

private:
    std::map<char, QString> folders_;
};
