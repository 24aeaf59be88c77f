#include "platform/DataFile.h"
#include "platform/SoundPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <canberra.h>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <type_traits>

using Outcome = Sound::Outcome;

namespace {

// A player that does not report the end of a sound within its playing time and this much more is
// taken for stuck: the program gives up waiting rather than hang.
constexpr std::chrono::seconds kEndGrace{3};
// How long a sound of unknown length (the desktop's notification sound) may take at most.
constexpr std::chrono::seconds kUnknownLengthLimit{15};

// The reports of the player's own thread: which sounds are awaited and how those that ended did.
// They come possibly more than once for a sound or after the program stopped waiting for it: only the
// first report of an awaited sound counts.
struct EndReports {
    std::mutex mutex;
    std::condition_variable ended;
    std::set<uint32_t> awaited;
    std::map<uint32_t, int> outcome;
    bool cancelled = false; // the program is ending: the sound that plays is cut, no other starts

    static void onEnded(ca_context*, uint32_t id, int error, void* userdata) {
        auto* self = static_cast<EndReports*>(userdata);
        {
            std::lock_guard lock(self->mutex);
            if (self->awaited.erase(id) == 0)
                return;
            self->outcome[id] = error;
        }
        self->ended.notify_all();
    }
};

// libcanberra, loaded at the first sound: a program that never sounds does not load the sound
// library and the player modules and codecs it brings. Kept loaded to the end of the process (see
// ~Player). Nothing when it is not installed: every sound is silent then.
struct Canberra {
    decltype(&::ca_context_create) context_create = nullptr;
    decltype(&::ca_context_change_props) context_change_props = nullptr;
    decltype(&::ca_context_play_full) context_play_full = nullptr;
    decltype(&::ca_context_cancel) context_cancel = nullptr;
    decltype(&::ca_context_destroy) context_destroy = nullptr;
    decltype(&::ca_proplist_create) proplist_create = nullptr;
    decltype(&::ca_proplist_sets) proplist_sets = nullptr;
    decltype(&::ca_proplist_destroy) proplist_destroy = nullptr;

    bool load() {
        QLibrary library(QStringLiteral("canberra"), 0);
        if (!library.load())
            return false;
        const auto resolve = [&library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            return function != nullptr;
        };
        return resolve(context_create, "ca_context_create") &&
               resolve(context_change_props, "ca_context_change_props") &&
               resolve(context_play_full, "ca_context_play_full") &&
               resolve(context_cancel, "ca_context_cancel") && resolve(context_destroy, "ca_context_destroy") &&
               resolve(proplist_create, "ca_proplist_create") && resolve(proplist_sets, "ca_proplist_sets") &&
               resolve(proplist_destroy, "ca_proplist_destroy");
    }
};

} // namespace

// One libcanberra context, named for the program, made at the first sound. It is used on the sound's
// thread only; cancel() may come from any thread.
class SystemSoundPlayer final : public SoundPlayer {
public:
    SystemSoundPlayer() = default;
    // libcanberra's ALSA player thread may still be closing its device after it has reported the end
    // of a sound, and destroying the context unloads the player module under it. So a context that
    // has started a sound is left, with the reports its thread may still send, to the end of the
    // process, which follows the end of the application that owns the player; one that never played
    // is destroyed.
    ~SystemSoundPlayer() override {
        if (!context_)
            return;
        if (played_)
            (void)reports_.release();
        else
            ca_.context_destroy(context_);
    }
    SystemSoundPlayer(const SystemSoundPlayer&) = delete;
    SystemSoundPlayer& operator=(const SystemSoundPlayer&) = delete;

    Outcome playToEnd(const QString& fileName) override {
        if (!ready())
            return Outcome::Silent;
        const QString path = soundFileInCurrentFolder(fileName);
        // Only a regular file (a link to one is followed) is handed to the player: a FIFO or a
        // device there would hold the sound's thread. Looked at through an open that does not wait;
        // anything else plays the default sound, as a missing file does, and is named on stderr.
        char nothing = 0;
        const regularfile::Outcome file =
            regularfile::readInto(QFile::encodeName(path).toStdString(), &nothing, 0, regularfile::Links::Follow);
        const bool present = file.ok();
        unreadable_.note(path, file, 0);

        ca_proplist* props = nullptr;
        if (ca_.proplist_create(&props) != CA_SUCCESS)
            return Outcome::Silent;
        ca_.proplist_sets(props, CA_PROP_MEDIA_ROLE, "event");
        std::chrono::milliseconds limit = kUnknownLengthLimit;
        if (present) {
            ca_.proplist_sets(props, CA_PROP_MEDIA_FILENAME, QFile::encodeName(path).constData());
            ca_.proplist_sets(props, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
            if (const auto length = waveDuration(path))
                limit = *length + kEndGrace;
        } else {
            ca_.proplist_sets(props, CA_PROP_EVENT_ID, SystemSound::kDefaultEvent);
        }
        const bool played = play(props, limit);
        ca_.proplist_destroy(props);
        if (!played)
            return Outcome::Silent;
        return present ? Outcome::PlayedFile : Outcome::PlayedDefault;
    }

    void cancel() override {
        EndReports& r = *reports_;
        {
            std::lock_guard lock(r.mutex);
            r.cancelled = true;
        }
        r.ended.notify_all();
    }

private:
    bool ready() {
        if (!triedContext_) {
            triedContext_ = true;
            if (!ca_.load() || ca_.context_create(&context_) != CA_SUCCESS)
                context_ = nullptr;
            else
                ca_.context_change_props(context_, CA_PROP_APPLICATION_NAME, "Vorlix", CA_PROP_APPLICATION_ID,
                                        "vorlix", nullptr);
        }
        return context_ != nullptr;
    }

    // Plays one sound and waits for its end, at most `limit`. False when nothing played.
    bool play(ca_proplist* props, std::chrono::milliseconds limit) {
        EndReports& r = *reports_;
        std::unique_lock lock(r.mutex);
        if (r.cancelled)
            return false;
        played_ = true;
        const uint32_t id = nextId_++;
        r.awaited.insert(id);
        lock.unlock();
        if (ca_.context_play_full(context_, id, props, &EndReports::onEnded, &r) != CA_SUCCESS) {
            lock.lock();
            r.awaited.erase(id);
            r.outcome.erase(id);
            return false;
        }
        lock.lock();
        if (!r.ended.wait_for(lock, limit, [&] { return r.outcome.count(id) != 0 || r.cancelled; }) ||
            r.outcome.count(id) == 0) {
            r.awaited.erase(id);
            lock.unlock();
            ca_.context_cancel(context_, id);
            return false;
        }
        const int error = r.outcome[id];
        r.outcome.erase(id);
        return error == CA_SUCCESS;
    }

    Canberra ca_;
    ca_context* context_ = nullptr;
    bool triedContext_ = false;
    std::unique_ptr<EndReports> reports_ = std::make_unique<EndReports>();
    uint32_t nextId_ = 1;
    bool played_ = false;
    UnreadableFileNote unreadable_; // a sound file that is not a regular file is named once
};

std::unique_ptr<SoundPlayer> makeSoundPlayer() {
    return std::make_unique<SystemSoundPlayer>();
}
