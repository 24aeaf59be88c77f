#pragma once

#include <QString>
#include <optional>

// The volume labels of the drives D: to I:, where the card's volume appears.
class VolumeLabels {
public:
    virtual ~VolumeLabels() = default;
    // The label of a drive's root; nothing when the drive is absent or cannot be queried.
    virtual std::optional<QString> label(char letter) const = 0;
    // The folder that is the root of a drive ("D:\" on Windows, its mapped folder elsewhere).
    virtual QString rootPath(char letter) const = 0;
};

class QSettings;

// Windows: the system's drives. Elsewhere the six letters map to folders through the environment
// variable VORLIX_DRIVES ("E=/home/u/card;F=/media/u/stick") or, when it is unset, the settings
// section "Drives" with keys "D" to "I".
class SystemVolumeLabels final : public VolumeLabels {
public:
    explicit SystemVolumeLabels(QSettings* settings);
    std::optional<QString> label(char letter) const override;
    QString rootPath(char letter) const override;

private:
    QString mapped_[6];
};

// The first drive from D to I whose label is "QVTXCARDVOL", exactly and with case; 0 when none.
char findCardDrive(const VolumeLabels& labels);

inline constexpr const char* kCardVolumeLabel = "QVTXCARDVOL";
