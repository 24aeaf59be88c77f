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
    // A folder the user chose for the card: when its label is the card's, it takes the first free
    // letter from D to I, is kept for the next starts, and true is returned. Systems whose drives are
    // the system's own take no folders.
    virtual bool adoptCardFolder(const QString& folder) {
        (void)folder;
        return false;
    }
};

class QSettings;

// Windows: the system's drives. Elsewhere the six letters map to folders through the environment
// variable VORLIX_DRIVES ("E=/home/u/card;F=/media/u/stick") or, when it is unset, the settings
// section "Drives" with keys "D" to "I"; the letters left free then take, in the mount table's
// order, the mounted volumes labelled as the card's (a card put in shows up without configuration).
class SystemVolumeLabels final : public VolumeLabels {
public:
    // `mountInfo` and `byLabel` are where the mount table and the label links are read.
    explicit SystemVolumeLabels(QSettings* settings, const QString& mountInfo = QStringLiteral("/proc/self/mountinfo"),
                                const QString& byLabel = QStringLiteral("/dev/disk/by-label"));
    std::optional<QString> label(char letter) const override;
    QString rootPath(char letter) const override;
    // Kept under "Drives" in the settings, written at once: the choice is the user's, not an option of
    // the run.
    bool adoptCardFolder(const QString& folder) override;

private:
    QSettings* settings_ = nullptr;
    QString mapped_[6];
};

// The first drive from D to I whose label is "QVTXCARDVOL", exactly and with case; 0 when none.
char findCardDrive(const VolumeLabels& labels);

inline constexpr const char* kCardVolumeLabel = "QVTXCARDVOL";
