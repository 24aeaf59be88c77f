#include "platform/VolumeLabels.h"

#include <QSettings>

#ifdef _WIN32
#include <windows.h>
#else
#include "cardsim/DriveMap.h"
#endif

char findCardDrive(const VolumeLabels& labels) {
    for (char letter = 'D'; letter <= 'I'; ++letter) {
        const std::optional<QString> l = labels.label(letter);
        if (l && *l == QLatin1StringView(kCardVolumeLabel))
            return letter;
    }
    return 0;
}

#ifdef _WIN32

SystemVolumeLabels::SystemVolumeLabels(QSettings*) {}

std::optional<QString> SystemVolumeLabels::label(char letter) const {
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', 0};
    wchar_t name[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(root, name, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
        return std::nullopt;
    return QString::fromWCharArray(name);
}

QString SystemVolumeLabels::rootPath(char letter) const { return QLatin1Char(letter) + QStringLiteral(":\\"); }

#else

SystemVolumeLabels::SystemVolumeLabels(QSettings* settings) {
    const QByteArray env = qgetenv("VORLIX_DRIVES");
    if (!env.isNull()) {
        const cardsim::DriveMap map = cardsim::parseDriveMap(std::string_view(env.constData(), env.size()));
        for (const auto& [letter, path] : map)
            mapped_[letter - 'D'] = QString::fromStdString(path.string());
        return;
    }
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("Drives"));
    for (char letter = 'D'; letter <= 'I'; ++letter)
        mapped_[letter - 'D'] = settings->value(QString(QLatin1Char(letter))).toString();
    settings->endGroup();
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

#endif
