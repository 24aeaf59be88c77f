#pragma once

#include "CountingLabels.h"
#include "FolderVolumeLabels.h"
#include "PromptRecorder.h"
#include "card/CardCommandQueue.h"
#include "card/CardConnection.h"
#include "platform/SystemCardDevice.h"
#include "store/MessageStore.h"

#include <QString>
#include <QTemporaryDir>

// The program's card objects as start-up builds them, in a temporary folder whose "card" subfolder
// plays the card: drives that are folders, the card device on them, the connection with its clock,
// the card queue whose thread carries out the commands, and the message store. A rig makes the card
// and maps it as the drive it needs. `ClockType` is a fake clock where the card's pauses are to take
// no time, the system's where they are measured.
template <class ClockType> struct CardObjects {
    QTemporaryDir dir;
    QString cardPath = dir.filePath(QStringLiteral("card"));
    FolderVolumeLabels drives;
    CountingLabels storeDrives{drives};
    SystemCardDevice device{drives};
    ClockType clock;
    CardConnection card{device, clock};
    CardCommandQueue queue{card};
    PromptRecorder prompts;
    RecordingProgramEnd end;
    MessageStore store{queue, storeDrives, prompts, end};

    // The driver opened and the command buffers allocated, as start-up leaves them.
    void openCard() {
        card.allocateBuffers();
        card.openDriver();
    }
};
