// The floor of the feed benchmark: what paging the card cannot do without, as one loop. It reads its
// standard input to the end in the blocks the feed reads it in, then, PAGES times, takes the card's
// lock, reads the card's memory, writes a text into a slot of it, writes the memory to a temporary
// file and renames that over the memory, and lets go of the lock: the system calls of a page and
// nothing else (no line parsing, no repeat check, no code page, no clock).
//
//   feed_floor CARD_DIR PAGES < lines
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: feed_floor CARD_DIR PAGES < lines\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long pages = std::strtol(argv[2], nullptr, 10);
    const std::string lockPath = dir + "/.card/lock";
    const std::string memoryPath = dir + "/.card/memory.dat";
    const std::string tempPath = dir + "/.card/.memory.dat.floor.tmp";

    static char input[16 * 1024];
    while (::read(0, input, sizeof input) > 0) {
    }

    constexpr std::size_t kImage = 21 + 411 * 120;
    static unsigned char image[kImage + 1];
    for (long page = 0; page < pages; ++page) {
        const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
            return 1;
        const int in = ::open(memoryPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0 || ::read(in, image, sizeof image) != static_cast<ssize_t>(kImage))
            return 1;
        ::close(in);
        // A page's text into the slot it would take.
        const std::size_t slot = 21 + static_cast<std::size_t>(page % 411) * 120;
        std::snprintf(reinterpret_cast<char*>(image + slot + 19), 101, "page number %ld", page);
        const int out = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || ::write(out, image, kImage) != static_cast<ssize_t>(kImage) || ::close(out) != 0)
            return 1;
        if (::rename(tempPath.c_str(), memoryPath.c_str()) != 0)
            return 1;
        ::close(lock);
    }
    return 0;
}
