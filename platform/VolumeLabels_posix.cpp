#include "platform/VolumeLabels.h"

#include "cardsim/DriveMap.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <iterator>

SystemVolumeLabels::SystemVolumeLabels(QSettings* settings, const QString& mountInfo, const QString& byLabel)
    : settings_(settings) {
    const QByteArray env = qgetenv("VORLIX_DRIVES");
    // A variable that is set shuts out the settings altogether, even for letters it does not name.
    if (!env.isNull()) {
        const cardsim::DriveMap map = cardsim::parseDriveMap(std::string_view(env.constData(), env.size()));
        for (const auto& [letter, path] : map)
            mapped_[letter - 'D'] = QString::fromStdString(path.string());
    } else if (settings) {
        settings->beginGroup(QStringLiteral("Drives"));
        for (char letter = 'D'; letter <= 'I'; ++letter)
            mapped_[letter - 'D'] = settings->value(QString(QLatin1Char(letter))).toString();
        settings->endGroup();
    }
    // The mounted volumes with the card's label, after the letters given.
    QFile table(mountInfo);
    if (!table.open(QIODevice::ReadOnly))
        return;
    // The kernel's table is small; a bound keeps a strange one from taking the start with it.
    const QByteArray text = table.read(4 << 20);
    const std::vector<std::filesystem::path> mounts = cardsim::labelledMounts(
        std::string_view(text.constData(), static_cast<size_t>(text.size())), byLabel.toStdString(), kCardVolumeLabel);
    // They follow the last letter given, so that the letters given are looked at first.
    int next = 0;
    // With D and F given, next ends at 3, so the mounts start at G and E stays free.
    for (int i = 0; i < 6; ++i)
        if (!mapped_[i].isEmpty())
            next = i + 1;
    for (const std::filesystem::path& mount : mounts) {
        if (next == 6)
            break;
        const QString folder = QString::fromStdString(mount.string());
        // Canonical paths are compared, so a mount already mapped through a symbolic link does not
        // take a second letter.
        const auto same = [&](const QString& m) {
            return !m.isEmpty() && QFileInfo(m).canonicalFilePath() == QFileInfo(folder).canonicalFilePath();
        };
        if (std::none_of(std::begin(mapped_), std::end(mapped_), same))
            mapped_[next++] = folder;
    }
}

bool SystemVolumeLabels::adoptCardFolder(const QString& folder) {
    // A folder with another label is refused before the mapping or the settings change.
    const std::optional<std::string> l = cardsim::volumeLabel(std::filesystem::path(folder.toStdString()));
    if (!l || *l != kCardVolumeLabel)
        return false;
    // The letter the folder already has, else the first free one; with all six taken, the last.
    int slot = static_cast<int>(std::find(std::begin(mapped_), std::end(mapped_), folder) - std::begin(mapped_));
    if (slot == 6)
        slot = static_cast<int>(
            std::find_if(std::begin(mapped_), std::end(mapped_), [](const QString& m) { return m.isEmpty(); }) -
            std::begin(mapped_));
    if (slot == 6)
        slot = 5;
    mapped_[slot] = folder;
    if (settings_) {
        // Slot 1 is stored as "Drives/E", the key the constructor reads inside its group.
        settings_->setValue(QStringLiteral("Drives/") + QLatin1Char(static_cast<char>('D' + slot)), folder);
        settings_->sync();
    }
    return true;
}

std::optional<QString> SystemVolumeLabels::label(char letter) const {
    if (letter < 'D' || letter > 'I' || mapped_[letter - 'D'].isEmpty())
        return std::nullopt;
    const std::optional<std::string> l =
        cardsim::volumeLabel(std::filesystem::path(mapped_[letter - 'D'].toStdString()));
    if (!l)
        return std::nullopt;
    return QString::fromStdString(*l);
}

QString SystemVolumeLabels::rootPath(char letter) const {
    if (letter < 'D' || letter > 'I')
        return {};
    return mapped_[letter - 'D'];
}
