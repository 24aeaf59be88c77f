#include "SimCard.h"

// The card's memory (.card/memory.dat) is an image in the format of MESSAGE.DAT, always complete:
// the 21-byte header and all 411 slots (49,341 bytes).
//
//   header offset 2   FirstSlot, the slot of the newest message (0 when the card is empty)
//   header offset 4   the next message number to assign, 32 bits little-endian (header words 3
//                     and 4, which the program reads but does not interpret)
//   header offset 10  MessageCount
//   everything else of the header is zero
//
// The chain runs from FirstSlot through each slot's NextSlot, newest first; the oldest message's
// NextSlot is 0. A slot that is not in the chain is free and all zero; a new page takes the free slot
// with the lowest number, so deleted slots are reused. A refresh copies the image unchanged to
// MESSAGE.DAT.
//
// Every write replaces the file whole: the bytes go to a temporary file in the same folder, which is
// then renamed over the old one, so a reader sees the old or the new file and never half of one.
// Changes of the memory take an exclusive lock on .card/lock for their whole read-change-write, so
// that pages from vorlix-card and commands from the program's driver do not lose each other's work.

#include "FileBytes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace cardsim {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kImageSize = kHeaderSize + static_cast<std::size_t>(kCapacity) * kSlotSize;

constexpr std::size_t kFirstSlotOffset = 2;
constexpr std::size_t kNextNumberOffset = 4;
constexpr std::size_t kCountOffset = 10;

// Slot fields.
constexpr std::size_t kNextSlot = 0;
constexpr std::size_t kState = 6;
constexpr std::size_t kNumber = 7;
constexpr std::size_t kYear = 11;
constexpr std::size_t kMonth = 12;
constexpr std::size_t kDay = 13;
constexpr std::size_t kHour = 14;
constexpr std::size_t kMinute = 15;
constexpr std::size_t kCallType = 17;
constexpr std::size_t kText = 19;

// The paths of a card's files, made once for the card last named on this thread: every page and
// every command names them, and building a path is most of a page's own work.
struct CardPaths {
    fs::path dir, memory, messageFile, lock;
};
const CardPaths& pathsOf(const fs::path& dir) {
    thread_local CardPaths last;
    if (last.dir.native() != dir.native() || last.memory.empty()) {
        last.dir = dir;
        last.memory = dir / ".card" / "memory.dat";
        last.messageFile = dir / "MESSAGE.DAT";
        last.lock = dir / ".card" / "lock";
    }
    return last;
}
const fs::path& memoryPath(const fs::path& dir) {
    return pathsOf(dir).memory;
}
const fs::path& messageFilePath(const fs::path& dir) {
    return pathsOf(dir).messageFile;
}
const fs::path& lockPath(const fs::path& dir) {
    return pathsOf(dir).lock;
}

void fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

// Filled by a read at once, so not zeroed first.
using Bytes = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

// The memory image, read straight into its buffer: every page and every command reads the whole
// memory. One byte more than an image is room enough to tell a longer file, which is no image, and
// nothing of such a file is read past it. Only a regular file is read (a link to one is followed).
// The buffer of this thread's last image, kept for its next reading: every page reads one.
thread_local Bytes spareImageBuffer;

std::optional<Bytes> readWholeFile(const fs::path& file) {
    Bytes bytes = std::move(spareImageBuffer);
    bytes.resize(kImageSize + 1);
    const regularfile::Outcome read = regularfile::readInto(
        systemPath(file), reinterpret_cast<char*>(bytes.data()), bytes.size(), regularfile::Links::Follow);
    if (!read.ok())
        return std::nullopt;
    bytes.resize(read.size);
    return bytes;
}

// Writes `bytes` as `file` through a temporary file in the same folder and a rename. The temporary
// name holds the process's number, taken once, and a counter: every writer of a card's file holds
// the card's lock, and a temporary file that a killed writer left behind is written over.
bool writeFileAtomically(const fs::path& file, const void* bytes, std::size_t size) {
    static std::atomic<unsigned> counter{0};
    // No fsync: the rename is what keeps readers from half a file, and a simulated card need not
    // survive a power cut.
#ifdef _WIN32
    static const unsigned long pid = GetCurrentProcessId();
    const fs::path temp = file.parent_path() / ("." + file.filename().string() + "." + std::to_string(pid) +
                                                "." + std::to_string(counter++) + ".tmp");
    std::FILE* out = std::fopen(temp.string().c_str(), "wb");
    if (!out)
        return false;
    bool ok = std::fwrite(bytes, 1, size, out) == size;
    ok = std::fclose(out) == 0 && ok;
    std::error_code ec;
    if (ok)
        fs::rename(temp, file, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
#else
    static const unsigned long pid = static_cast<unsigned long>(getpid());
    const std::string& name = file.native();
    // "FOLDER/.NAME.PID." is made once for the file this thread last wrote; each write puts only its
    // counter and ".tmp" after it, in the string's own room.
    thread_local std::string lastName, temp;
    thread_local std::size_t prefix = 0;
    if (name != lastName || temp.empty()) {
        lastName = name;
        const std::size_t base = name.rfind('/') + 1; // 0 for a name without a folder
        temp.assign(name, 0, base).append(1, '.').append(name, base).append(1, '.');
        temp.append(std::to_string(pid)).append(1, '.');
        prefix = temp.size();
    }
    char number[16];
    const auto written = std::to_chars(number, number + sizeof number, counter++).ptr;
    temp.resize(prefix);
    temp.append(number, written).append(".tmp");
    // One write of the whole image, not the C library's buffer and the rest.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, static_cast<const char*>(bytes) + done, size - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), name.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
#endif
}

// An exclusive lock on the card's lock file, held for the lifetime of the object.
class MemoryLock final {
public:
    explicit MemoryLock(const fs::path& dir) {
#ifdef _WIN32
        handle_ = CreateFileW(lockPath(dir).wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE)
            return;
        OVERLAPPED whole{};
        locked_ = LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
#else
        fd_ = ::open(lockPath(dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            return;
        int rc;
        do
            rc = flock(fd_, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        locked_ = rc == 0;
#endif
    }
    ~MemoryLock() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) {
            if (locked_) {
                OVERLAPPED whole{};
                UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &whole);
            }
            CloseHandle(handle_);
        }
#else
        if (fd_ >= 0)
            ::close(fd_); // closing the last descriptor releases the lock
#endif
    }
    MemoryLock(const MemoryLock&) = delete;
    MemoryLock& operator=(const MemoryLock&) = delete;

    bool locked() const {
        return locked_;
    }

private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
    bool locked_ = false;
};

// The slots of the chain, newest first, kept in place: at most the card's capacity, so a page
// allocates nothing for them.
class Chain final {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    int operator[](std::size_t i) const { return slots_[i]; }
    int front() const { return slots_[0]; }
    const std::uint16_t* begin() const { return slots_.data(); }
    const std::uint16_t* end() const { return slots_.data() + size_; }

    // Room for `n` slots for the reading of an image to fill; `n` is at most the capacity.
    std::uint16_t* fill(std::size_t n) {
        size_ = n;
        return slots_.data();
    }
    void erase(std::size_t i) {
        std::memmove(slots_.data() + i, slots_.data() + i + 1, (size_ - i - 1) * sizeof(std::uint16_t));
        --size_;
    }
    // Only on a chain that is not full: a full card makes room first.
    void pushFront(int slot) {
        std::memmove(slots_.data() + 1, slots_.data(), size_ * sizeof(std::uint16_t));
        slots_[0] = static_cast<std::uint16_t>(slot);
        ++size_;
    }

private:
    std::array<std::uint16_t, kCapacity> slots_; // only the first size_ are set
    std::size_t size_ = 0;
};

// The memory image with its fields.
class Image final {
public:
    Image() : bytes_(kImageSize, 0) { setNextNumber(1); } // an empty card
    ~Image() {
        if (bytes_.capacity() > spareImageBuffer.capacity())
            spareImageBuffer = std::move(bytes_);
    }
    Image(Image&&) = default;
    Image& operator=(Image&&) = default;

    // Takes a file's bytes; nothing when they are not a well-formed memory image.
    static std::optional<Image> fromBytes(Bytes bytes) {
        std::optional<Image> image;
        if (bytes.size() != kImageSize)
            return image;
        image.emplace(FromFile{}, std::move(bytes));
        if (!image->readChain())
            image.reset();
        return image; // made in place: the chain is not copied on its way out
    }

    const Bytes& bytes() const { return bytes_; }

    std::uint32_t nextNumber() const { return get32(kNextNumberOffset); }
    void setNextNumber(std::uint32_t n) { put32(kNextNumberOffset, n); }

    // The slot numbers of the chain, newest first, as the image holds it.
    const Chain& chain() const { return chain_; }

    // Takes the message at `index` of the chain out and clears its slot; its neighbours are linked
    // to each other, the rest of the chain is left as it is.
    void dropFromChain(std::size_t index) {
        const int next = index + 1 < chain_.size() ? chain_[index + 1] : 0;
        if (index == 0)
            put16(kFirstSlotOffset, next);
        else
            put16(slotOffset(chain_[index - 1]) + kNextSlot, next);
        clearSlot(chain_[index]);
        chain_.erase(index);
        put16(kCountOffset, static_cast<int>(chain_.size()));
    }

    // Puts a slot that is not in the chain at its head, as the newest message.
    void pushFront(int slot) {
        put16(slotOffset(slot) + kNextSlot, chain_.empty() ? 0 : chain_.front());
        put16(kFirstSlotOffset, slot);
        chain_.pushFront(slot);
        put16(kCountOffset, static_cast<int>(chain_.size()));
    }

    std::uint8_t state(int slot) const { return bytes_[slotOffset(slot) + kState]; }
    std::uint32_t number(int slot) const { return get32(slotOffset(slot) + kNumber); }

    Page page(int slot) const {
        const std::size_t at = slotOffset(slot);
        Page p;
        p.number = get32(at + kNumber);
        p.state = bytes_[at + kState];
        p.year = bytes_[at + kYear];
        p.month = bytes_[at + kMonth];
        p.day = bytes_[at + kDay];
        p.hour = bytes_[at + kHour];
        p.minute = bytes_[at + kMinute];
        p.callType = static_cast<char>(bytes_[at + kCallType]);
        const unsigned char* text = bytes_.data() + at + kText;
        const void* nul = std::memchr(text, 0, kTextBytes);
        const std::size_t length =
            nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - text) : kTextBytes;
        p.text.assign(reinterpret_cast<const char*>(text), length);
        return p;
    }

    // Writes a page into a slot, leaving its NextSlot to pushFront.
    void setPage(int slot, const Page& p) {
        const std::size_t at = slotOffset(slot);
        const auto next = get16(at + kNextSlot);
        std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), kSlotSize, 0);
        put16(at + kNextSlot, next);
        bytes_[at + kState] = p.state;
        put32(at + kNumber, p.number);
        bytes_[at + kYear] = p.year;
        bytes_[at + kMonth] = p.month;
        bytes_[at + kDay] = p.day;
        bytes_[at + kHour] = p.hour;
        bytes_[at + kMinute] = p.minute;
        bytes_[at + kCallType] = static_cast<unsigned char>(p.callType);
        std::memcpy(bytes_.data() + at + kText, p.text.data(), p.text.size()); // the NUL is already there
    }

    void setState(int slot, std::uint8_t state) { bytes_[slotOffset(slot) + kState] = state; }
    void clearSlot(int slot) {
        std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(slotOffset(slot)), kSlotSize, 0);
    }

    // The lowest slot number that is not in `chain`.
    static int freeSlot(const Chain& chain) {
        std::array<bool, kCapacity + 1> used{};
        for (int slot : chain)
            used[static_cast<std::size_t>(slot)] = true;
        for (int slot = 1; slot <= kCapacity; ++slot)
            if (!used[static_cast<std::size_t>(slot)])
                return slot;
        return 0;
    }

    // A file's bytes as they are, for fromBytes alone (which then reads their chain).
    struct FromFile {};
    Image(FromFile, Bytes bytes) : bytes_(std::move(bytes)) {}

private:

    static std::size_t slotOffset(int slot) {
        return kHeaderSize + static_cast<std::size_t>(slot - 1) * kSlotSize;
    }

    // Walks the chain from FirstSlot into chain_: the count lies in 0..411, the chain passes that many
    // slots in 1..411 and the oldest one's NextSlot is 0, or the image is damaged. No slot is passed
    // twice then: a chain that comes back to a slot goes round it for ever, so the link after its
    // last counted slot is another slot of the round, never 0.
    bool readChain() {
        const int count = get16(kCountOffset);
        if (count < 0 || count > kCapacity)
            return false;
        std::uint16_t* const chain = chain_.fill(static_cast<std::size_t>(count));
        // Every page walks the whole chain here: a link is read as the unsigned 16 bits it is (a
        // negative one is then out of range as well), and the test of a slot is one unsigned compare.
        // The links are reached from the first slot's: a pointer one slot before the image's start
        // would lie outside its buffer.
        const unsigned char* const links = bytes_.data() + kHeaderSize + kNextSlot;
        unsigned slot = static_cast<std::uint16_t>(get16(kFirstSlotOffset));
        for (int i = 0; i < count; ++i) {
            const unsigned index = slot - 1;
            if (index >= static_cast<unsigned>(kCapacity))
                return false;
            chain[i] = static_cast<std::uint16_t>(slot);
            slot = getU16(links + static_cast<std::size_t>(index) * kSlotSize);
        }
        return slot == 0;
    }

    static unsigned getU16(const unsigned char* at) {
        if constexpr (std::endian::native == std::endian::little) {
            std::uint16_t value;
            std::memcpy(&value, at, sizeof value);
            return value;
        } else {
            return static_cast<unsigned>(at[0] | at[1] << 8);
        }
    }

    int get16(std::size_t at) const {
        if constexpr (std::endian::native == std::endian::little) {
            // One load: every page reads the chain's 411 links through here.
            std::int16_t value;
            std::memcpy(&value, bytes_.data() + at, sizeof value);
            return value;
        } else {
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8));
        }
    }
    void put16(std::size_t at, int value) {
        const auto v = static_cast<std::uint16_t>(value);
        bytes_[at] = static_cast<unsigned char>(v & 0xFF);
        bytes_[at + 1] = static_cast<unsigned char>(v >> 8);
    }
    std::uint32_t get32(std::size_t at) const {
        return static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes_[at + 2]) << 16 |
               static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
    }
    void put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i) & 0xFF);
    }

    Bytes bytes_;
    Chain chain_; // the slots of the chain, newest first, kept with the links in bytes_
};

std::optional<Image> loadMemory(const fs::path& dir) {
    std::optional<Bytes> bytes = readWholeFile(memoryPath(dir));
    if (!bytes)
        return std::nullopt;
    return Image::fromBytes(std::move(*bytes));
}

bool saveMemory(const fs::path& dir, const Image& image) {
    return writeFileAtomically(memoryPath(dir), image.bytes().data(), image.bytes().size());
}

// Runs `change` on the memory under the lock and writes the memory back when it returns true.
template <typename Change> bool changeMemory(const fs::path& dir, std::string* error, Change change) {
    MemoryLock lock(dir);
    if (!lock.locked()) {
        fail(error, "cannot lock the card's memory");
        return false;
    }
    std::optional<Image> image = loadMemory(dir);
    if (!image) {
        fail(error, "the card's memory is damaged");
        return false;
    }
    if (!change(*image))
        return false;
    if (!saveMemory(dir, *image)) {
        fail(error, "cannot write the card's memory");
        return false;
    }
    return true;
}

// The place in the chain of the message with `number`; the chain's length when it has none.
std::size_t findInChain(const Image& image, std::uint32_t number) {
    const Chain& chain = image.chain();
    return static_cast<std::size_t>(
        std::find_if(chain.begin(), chain.end(), [&](int slot) { return image.number(slot) == number; }) -
        chain.begin());
}

} // namespace

bool Card::create(const fs::path& dir, std::string* error) {
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
        fail(error, dir.string() + ": not a folder");
        return false;
    }
    if (fs::exists(memoryPath(dir), ec)) {
        fail(error, dir.string() + ": already a card");
        return false;
    }
    fs::create_directories(dir / ".card", ec);
    if (ec) {
        fail(error, dir.string() + ": cannot create the folder: " + ec.message());
        return false;
    }
    const std::string label = std::string(kVolumeLabel) + "\n";
    const Image empty;
    // The memory is written last: a folder becomes a card only when everything else is in place.
    if (!writeFileAtomically(dir / ".volumelabel", label.data(), label.size()) ||
        !writeFileAtomically(messageFilePath(dir), empty.bytes().data(), empty.bytes().size()) ||
        !saveMemory(dir, empty)) {
        fail(error, dir.string() + ": cannot write the card's files");
        return false;
    }
    return true;
}

std::optional<Card> Card::open(const fs::path& dir, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        fail(error, dir.string() + ": no such folder");
        return std::nullopt;
    }
    if (!fs::is_regular_file(memoryPath(dir), ec)) {
        fail(error, dir.string() + ": not a card");
        return std::nullopt;
    }
    if (!loadMemory(dir)) {
        fail(error, dir.string() + ": the card's memory is damaged");
        return std::nullopt;
    }
    return Card(dir);
}

bool Card::receive(Page& page, std::string* error) {
    if (page.text.size() > static_cast<std::size_t>(kTextBytes)) {
        fail(error, "the text needs more than 100 bytes");
        return false;
    }
    if (page.text.find('\0') != std::string::npos) {
        fail(error, "the text holds a NUL byte");
        return false;
    }
    return changeMemory(dir_, error, [&](Image& image) {
        // Only the links next to the slots that change are rewritten: the one that makes room and
        // the head of the chain.
        const Chain& chain = image.chain();
        int slot = 0;
        if (chain.size() == static_cast<std::size_t>(kCapacity)) {
            // The oldest unprotected message makes room, and its slot is the only one free.
            std::size_t oldest = chain.size();
            while (oldest > 0 && (image.state(chain[oldest - 1]) & 0x40) != 0)
                --oldest;
            if (oldest == 0) {
                fail(error, "the card's memory is full of protected messages");
                return false;
            }
            slot = chain[oldest - 1];
            image.dropFromChain(oldest - 1);
        } else {
            slot = Image::freeSlot(chain);
        }
        page.number = image.nextNumber();
        // Numbers stay positive as 32-bit signed values; after the largest one the card starts at 1.
        image.setNextNumber(page.number >= 0x7FFFFFFFu ? 1 : page.number + 1);
        image.setPage(slot, page);
        image.pushFront(slot);
        return true;
    });
}

std::vector<Page> Card::messages() const {
    std::vector<Page> pages;
    if (const std::optional<Image> image = loadMemory(dir_))
        for (int slot : image->chain())
            pages.push_back(image->page(slot));
    return pages;
}

std::uint32_t Card::nextNumber() const {
    const std::optional<Image> image = loadMemory(dir_);
    return image ? image->nextNumber() : 0;
}

std::optional<std::vector<unsigned char>> Card::nextMessageFile() const {
    MemoryLock lock(dir_);
    if (!lock.locked())
        return std::nullopt;
    const std::optional<Image> image = loadMemory(dir_);
    if (!image)
        return std::nullopt;
    return std::vector<unsigned char>(image->bytes().begin(), image->bytes().end());
}

bool Card::refresh() {
    MemoryLock lock(dir_);
    if (!lock.locked())
        return false;
    const std::optional<Image> image = loadMemory(dir_);
    return image && writeFileAtomically(messageFilePath(dir_), image->bytes().data(), image->bytes().size());
}

bool Card::remove(std::uint32_t number) {
    return changeMemory(dir_, nullptr, [&](Image& image) {
        const std::size_t at = findInChain(image, number);
        if (at == image.chain().size())
            return false;
        image.dropFromChain(at);
        return true;
    });
}

bool Card::setAttributes(std::uint32_t number, bool protect, bool read) {
    return changeMemory(dir_, nullptr, [&](Image& image) {
        const std::size_t at = findInChain(image, number);
        if (at == image.chain().size())
            return false;
        image.setState(image.chain()[at],
                       static_cast<std::uint8_t>((protect ? 0x40 : 0) | (read ? 0x80 : 0)));
        return true;
    });
}

} // namespace cardsim
