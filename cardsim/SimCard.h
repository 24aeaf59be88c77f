#pragma once

// The simulated pager card: a folder that plays the card's disk volume.
//
//   DIR/.volumelabel     first line "QVTXCARDVOL" (the volume label, for folders that are not the
//                        root of a labelled filesystem)
//   DIR/MESSAGE.DAT      the card's message file as the program reads it; written only by refresh
//   DIR/.card/memory.dat the card's own memory, in the same format as MESSAGE.DAT; pages arrive here
//   DIR/.card/lock       serialises changes of the memory between processes
//   DIR/.card/requests.log  one line per driver request the card received (for people and tests)
//
// Standard library only: the device interface library uses it too.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cardsim {

inline constexpr const char* kVolumeLabel = "QVTXCARDVOL";
inline constexpr int kCapacity = 411;  // messages the card holds
inline constexpr int kHeaderSize = 21; // bytes of the file header
inline constexpr int kSlotSize = 120;  // bytes of one message slot
inline constexpr int kTextBytes = 100; // text bytes of a slot, before its NUL

// One message as the card holds it.
struct Page {
    std::uint32_t number = 0;
    std::uint8_t state = 0x00; // 0x00 unread, 0x80 read, 0x40 protected unread, 0xC0 protected read
    std::uint8_t year = 0;     // years since 1996
    std::uint8_t month = 1, day = 1, hour = 0, minute = 0;
    char callType = 'A';
    std::string text; // code page 932 bytes, at most 100
};

class Card final {
public:
    // Makes DIR a card with no messages (creating DIR when needed): label file, empty memory and an
    // empty MESSAGE.DAT. Refuses a DIR that is already a card.
    static bool create(const std::filesystem::path& dir, std::string* error);

    // Opens an existing card; nothing when DIR is not a card.
    static std::optional<Card> open(const std::filesystem::path& dir, std::string* error);

    const std::filesystem::path& folder() const { return dir_; }

    // A page arrives: it gets the next message number (returned in `page.number`). When the memory
    // is full the oldest unprotected message makes room; a card full of protected messages refuses.
    bool receive(Page& page, std::string* error);

    // The messages in the card's memory, newest first.
    std::vector<Page> messages() const;

    // The bytes the next refresh writes as MESSAGE.DAT: the memory as it stands; nothing when it
    // cannot be read.
    std::optional<std::vector<unsigned char>> nextMessageFile() const;

    // The number the next page will get (0 when the memory cannot be read).
    std::uint32_t nextNumber() const;

    // The pager commands: refresh writes the memory out as MESSAGE.DAT (atomically); remove takes a
    // message out of the chain; setAttributes sets its State from the two flags.
    bool refresh();
    bool remove(std::uint32_t number);
    bool setAttributes(std::uint32_t number, bool protect, bool read);

private:
    explicit Card(std::filesystem::path dir) : dir_(std::move(dir)) {}
    std::filesystem::path dir_;
};

} // namespace cardsim
