#pragma once

#include <QEvent>
#include <atomic>
#include <chrono>
#include <thread>

#if defined(__SANITIZE_THREAD__)
#define VORLIX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORLIX_THREAD_SANITIZER 1
#endif
#endif

#ifdef VORLIX_THREAD_SANITIZER
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

// What Qt's event queue guarantees between the window thread and the card's thread, said again in
// atomics that ThreadSanitizer sees. Qt is not built with it, so the locks inside the queue are
// invisible to it, and every job handed to the card's thread and every result handed back would be
// reported as a race. Outside a ThreadSanitizer build every member does nothing.
//
// A call is counted once it has been posted; the receiving thread, as it is delivered, waits until
// the sender has counted it (a moment at most), which orders everything the sender did before the
// call, the call's own memory included, before the delivery.
class QueueHandoff final {
public:
    // The window thread, once it has posted a job.
    void jobPosted() { toCard_.posted(); }
    // The card's thread, as a job is delivered.
    void jobDelivered() { toCard_.delivered(); }
    // The card's thread, once it has posted a result.
    void resultPosted() { toWindow_.posted(); }
    // The window thread, as a result is delivered.
    void resultDelivered() { toWindow_.delivered(); }

    // The window thread, once it has taken in a result: the card's thread may write again into the
    // memory the window let go of (the reading's buffer, when its last copy has gone).
    void windowLetGo() {
#ifdef VORLIX_THREAD_SANITIZER
        letGo_.fetch_add(1, std::memory_order_release);
#endif
    }
    // The card's thread, after it found the buffer unshared and before it writes into it.
    void cardReuses() {
#ifdef VORLIX_THREAD_SANITIZER
        (void)letGo_.load(std::memory_order_acquire);
#endif
    }

    // The card's thread, as it stops (after its last event), and the window thread once it has
    // waited for that: what the thread did is over before its objects go.
    void cardStopped() {
#ifdef VORLIX_THREAD_SANITIZER
        stopped_.store(true, std::memory_order_release);
#endif
    }
    void windowSawStop() {
#ifdef VORLIX_THREAD_SANITIZER
        (void)stopped_.load(std::memory_order_acquire);
#endif
    }

    // Whether an event delivered to one of the two objects is a queued call. The event may come
    // from the other thread, whose hand-over is only known once it is known to be a call.
    static bool isQueuedCall(const QEvent* event) {
#ifdef VORLIX_THREAD_SANITIZER
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        const bool call = event->type() == QEvent::MetaCall;
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
        return call;
#else
        return event->type() == QEvent::MetaCall;
#endif
    }

private:
#ifdef VORLIX_THREAD_SANITIZER
    class Direction final {
    public:
        void posted() { posted_.fetch_add(1, std::memory_order_release); }
        void delivered() {
            // Never longer than a second: a call that was not counted is not waited for forever.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (posted_.load(std::memory_order_acquire) <= delivered_ &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            ++delivered_;
        }

    private:
        std::atomic<unsigned> posted_{0};
        unsigned delivered_ = 0; // the receiving thread's own count
    };
#else
    struct Direction final {
        void posted() {}
        void delivered() {}
    };
#endif
    Direction toCard_;
    Direction toWindow_;
#ifdef VORLIX_THREAD_SANITIZER
    std::atomic<unsigned> letGo_{0};
    std::atomic<bool> stopped_{false};
#endif
};
