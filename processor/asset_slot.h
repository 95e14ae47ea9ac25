#pragma once
// Holds the asset the audio thread plays (a model or an impulse response) and replaces it
// with the one the user requested, built on the background loader:
// - message thread: request(), prepare(), the path and status readers (they may wait on the
//   slot's mutex);
// - loader thread: builds the requested asset, re-prepares it if the playback settings
//   changed meanwhile, publishes it, and frees what the audio thread swapped out;
// - audio thread: swapInReady() moves to a published asset through a wait-free hand-over and
//   never takes the mutex, allocates or frees; playing() is then valid for the rest of the block.
// A newer request supersedes one still being built; a path that failed is not tried again
// until it is requested again. The previous asset keeps playing until its successor is ready.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "nam/model/hand_over.h"
#include "processor/background_loader.h"

struct PlaybackSettings {
    double sampleRate = 44100.0;
    int maxBlockSize = 512;
    int numChannels = 2;
    // Models only: play a model at the sample rate it declares.
    bool matchModelSampleRate = false;

    bool operator==(const PlaybackSettings&) const = default;
};

template <typename Asset> class AssetSlot : public BackgroundTask {
public:
    // Reads and builds the asset at path for the settings; throws on failure.
    using Builder = std::function<std::unique_ptr<Asset>(const std::string& path, const PlaybackSettings&)>;
    // Adapts an asset to new settings, in place or by replacing it.
    using Preparer = std::function<void(std::unique_ptr<Asset>&, const PlaybackSettings&)>;

    AssetSlot(Builder builder, Preparer preparer)
        : build(std::move(builder)),
          adapt(std::move(preparer))
    { }

    // Message thread. Asks for path to be played; the same path as the one playing cancels
    // any load in flight. A repeated request for a failed path tries it again.
    void request(const std::string& path)
    {
        std::unique_ptr<Loaded> superseded;
        {
            std::lock_guard lock(mutex);
            if (path == requestedPath && failedPath.empty())
                return;  // already playing, loading or ready
            requestedPath = path;
            ++requestSerial;
            failedPath.clear();
            lastError.clear();
            superseded = assets.withdraw();
        }
        wakeLoader();
    }

    // Message thread, while the audio thread is not processing: adapts the playing asset
    // (and one waiting to be swapped in) to new settings.
    // An asset that cannot adapt is dropped: the chain plays on without it.
    void prepare(const PlaybackSettings& newSettings)
    {
        std::lock_guard lock(mutex);
        settings = newSettings;
        ++settingsSerial;
        if (Loaded* playingNow = assets.current(); playingNow != nullptr && playingNow->asset)
            adapted(playingNow->asset, playingNow->path);
        if (std::unique_ptr<Loaded> waiting = assets.withdraw(); waiting && adapted(waiting->asset, waiting->path))
            assets.publish(std::move(waiting));
    }

    // Message thread: builds the playing asset again from its file for settings it cannot
    // adapt to while it plays; it plays on until the new one is ready. The settings also
    // serve every later request.
    void rebuild(const PlaybackSettings& newSettings)
    {
        std::unique_ptr<Loaded> superseded;
        {
            std::lock_guard lock(mutex);
            settings = newSettings;
            ++settingsSerial;
            // After a failed request, what plays is the last loaded file.
            const std::string playingPath = failedPath.empty() ? requestedPath : loadedPathLocked();
            if (playingPath.empty())
                return;
            requestedPath = playingPath;
            ++requestSerial;
            rebuildRequested = true;
            failedPath.clear();
            lastError.clear();
            superseded = assets.withdraw();
        }
        wakeLoader();
    }

    // Audio thread, once per block before playing().
    void swapInReady() noexcept { assets.take(); }

    // Audio thread (or a thread that owns the slot exclusively, as the processor's
    // preparation does). Valid until the next swapInReady().
    Asset* playing() const
    {
        const Loaded* playingNow = assets.current();
        return playingNow != nullptr ? playingNow->asset.get() : nullptr;
    }

    std::string getLoadedPath() const
    {
        std::lock_guard lock(mutex);
        return loadedPathLocked();
    }
    // What the user chose: the newest request, even while it loads, or the loaded path when
    // that request failed (the failed file is not what plays).
    std::string getRequestedPath() const
    {
        std::lock_guard lock(mutex);
        return failedPath.empty() ? requestedPath : loadedPathLocked();
    }
    // The path of the latest request when it failed to load, else empty.
    std::string getFailedPath() const
    {
        std::lock_guard lock(mutex);
        return failedPath;
    }
    std::string getLastError() const
    {
        std::lock_guard lock(mutex);
        return lastError;
    }

    // Message thread: waits until the latest request is built (or failed or superseded).
    // The audio thread still has to swap a built asset in.
    bool waitUntilSettled(std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(mutex);
        return settled.wait_for(lock, timeout, [this] { return resolvedSerial == requestSerial; });
    }

    void runPendingWork() override
    {
        std::unique_ptr<Loaded> garbage;
        std::string path;
        std::uint64_t serial = 0;
        PlaybackSettings buildSettings;
        std::uint64_t buildSettingsSerial = 0;
        {
            std::lock_guard lock(mutex);
            garbage = assets.collect();
            if (resolvedSerial == requestSerial)
                return;
            serial = requestSerial;
            path = requestedPath;
            buildSettings = settings;
            buildSettingsSerial = settingsSerial;
            const bool rebuilding = std::exchange(rebuildRequested, false);
            if (path.empty() || (path == loadedPathLocked() && !rebuilding)) {
                resolve(serial);
                return;
            }
        }
        garbage.reset();

        std::unique_ptr<Asset> asset;
        std::string error;
        try {
            asset = build(path, buildSettings);
        } catch (const std::exception& failure) {
            error = failure.what();
        } catch (...) {
            error = "Unknown error";
        }

        std::unique_ptr<Loaded> staleReady, staleRetired;
        std::unique_lock lock(mutex);
        while (asset && serial == requestSerial && buildSettingsSerial != settingsSerial) {
            // The device changed while building: adapt before publishing, outside the lock.
            buildSettings = settings;
            buildSettingsSerial = settingsSerial;
            lock.unlock();
            try {
                adapt(asset, buildSettings);
            } catch (const std::exception& failure) {
                error = failure.what();
                asset.reset();
            }
            lock.lock();
        }
        if (serial != requestSerial) {
            // Superseded: the newer request is handled on the next run.
            lock.unlock();
            wakeLoader();
            return;
        }
        if (asset) {
            // Whatever the audio thread swapped out since the start of this run goes too, so
            // that the next swap can take the new asset.
            staleRetired = assets.collect();
            staleReady = assets.publish(std::make_unique<Loaded>(Loaded {std::move(asset), path}));
        } else {
            failedPath = path;
            lastError = error.empty() ? "Could not load " + path : error;
        }
        resolve(serial);
    }

private:
    // An asset with the path it was read from, handed to the audio thread as one.
    struct Loaded {
        std::unique_ptr<Asset> asset;
        std::string path;
    };

    // The path of the asset the audio thread took last; under the mutex, which every collect
    // is made under, so the record cannot be freed while it is read.
    std::string loadedPathLocked() const
    {
        const Loaded* taken = assets.last_taken();
        return taken != nullptr && taken->asset ? taken->path : std::string();
    }

    // Marks the path failed when the asset cannot adapt, so that asking for it again retries.
    bool adapted(std::unique_ptr<Asset>& asset, const std::string& path)
    {
        try {
            adapt(asset, settings);
            return true;
        } catch (const std::exception& failure) {
            lastError = failure.what();
        } catch (...) {
            lastError = "Unknown error";
        }
        asset.reset();
        failedPath = path;
        return false;
    }

    void resolve(std::uint64_t serial)
    {
        resolvedSerial = serial;
        settled.notify_all();
    }

    Builder build;
    Preparer adapt;

    mutable std::mutex mutex;
    mutable std::condition_variable settled;
    nam::HandOver<Loaded> assets;
    std::string requestedPath, failedPath, lastError;
    std::uint64_t requestSerial = 0;
    std::uint64_t resolvedSerial = 0;
    PlaybackSettings settings;
    std::uint64_t settingsSerial = 0;
    bool rebuildRequested = false;
};
