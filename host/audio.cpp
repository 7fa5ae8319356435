/*
 * Plays the sound of the emulated machine through OpenAL, with two buffers cycling on one source.
 * Opening queues both as silence and waits until they are processed, so that each later submission
 * can take one back, refill it with byte-swapped samples and queue it again. Submissions never
 * wait: without a processed buffer the samples are dropped. A new sample rate replaces source and
 * buffers. All calls go through the table in `out->api`, which opening sets and the other
 * functions rely on.
 */
#include "host/audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/device.h"
#include "host/audio_api.h"

// The entries are matched to the members of `AudioApi` by position alone, so both lists must keep
// the same order. The lambdas capture nothing, which lets them convert to plain function pointers.
const AudioApi kOpenAlApi = {
    [] { return static_cast<int>(alGetError()); },
    [](const char* name) { return static_cast<void*>(alcOpenDevice(name)); },
    [](void* device) { return alcCloseDevice(static_cast<ALCdevice*>(device)) != ALC_FALSE; },
    [](void* device, const int* attributes) {
        return static_cast<void*>(alcCreateContext(static_cast<ALCdevice*>(device), attributes));
    },
    [](void* context) { return alcMakeContextCurrent(static_cast<ALCcontext*>(context)) != ALC_FALSE; },
    [](void* context) { alcDestroyContext(static_cast<ALCcontext*>(context)); },
    [](int n, unsigned int* buffers) { alGenBuffers(n, buffers); },
    [](int n, const unsigned int* buffers) { alDeleteBuffers(n, buffers); },
    [](int n, unsigned int* sources) { alGenSources(n, sources); },
    [](int n, const unsigned int* sources) { alDeleteSources(n, sources); },
    [](unsigned int buffer, int format, const void* data, int size, int frequency) {
        alBufferData(buffer, format, data, size, frequency);
    },
    [](unsigned int source, int n, const unsigned int* buffers) { alSourceQueueBuffers(source, n, buffers); },
    [](unsigned int source, int n, unsigned int* buffers) { alSourceUnqueueBuffers(source, n, buffers); },
    [](unsigned int source) { alSourcePlay(source); },
    [](unsigned int source, int parameter, int* value) { alGetSourcei(source, parameter, value); },
    [] { return platform_milliseconds(); },
};

namespace {

// How long the device may take to play the two silent priming frames before opening gives up.
constexpr u32 kPrimingTimeLimitMs = 2000;

// Reading the OpenAL error also clears it, so one check covers the calls made since the previous
// one.
bool failed(const AudioApi* al) { return al->get_error() != AudioConst::NO_ERROR; }

// Counts buffers that have played but are still queued. The zero start matters when the query
// fails and writes nothing: the result then reads as none processed.
int processed_buffers(const AudioOutput* out) {
    int processed = 0;
    out->api->get_source_i(out->source, AudioConst::BUFFERS_PROCESSED, &processed);
    return processed;
}

void release_context(const AudioApi* al, AudioOutput* out) {
    // The context is detached before it is destroyed, and the device goes last because it cannot
    // be closed while it still has a context.
    al->make_context_current(nullptr);
    al->destroy_context(out->context);
    al->close_device(out->device);
}

// Copies `length` bytes of big-endian samples, swapping the bytes of every 16-bit sample. A last odd
// byte plays as silence.
void convert_samples(u8* to, const u8* from, u32 length) {
    for (u32 i = 0; i + 1 < length; i += 2) {
        to[i] = from[i + 1];
        to[i + 1] = from[i];
    }
    // With `length` 5 the loop swaps bytes 0-1 and 2-3, `copied` is 4 and byte 4 is cleared.
    const u32 copied = length & ~1u;
    std::memset(to + copied, 0, length - copied);
}

}  // namespace

bool audio_output_open(AudioOutput* out) {
    if (!out->api) out->api = &kOpenAlApi;
    const AudioApi* al = out->api;
    al->get_error();
    out->current_rate = kAudioInitialRate;

    out->device = al->open_device(nullptr);
    if (!out->device) {
        std::printf("Failed to open the OpenAL device.\n");
        return false;
    }
    out->context = al->create_context(out->device, nullptr);
    if (!out->context) {
        std::printf("Failed to create an OpenAL context.\n");
        al->close_device(out->device);
        return false;
    }
    al->make_context_current(out->context);

    al->gen_buffers(2, out->buffers);
    if (failed(al)) {
        release_context(al, out);
        return false;
    }
    al->gen_sources(1, &out->source);
    if (failed(al)) {
        al->delete_buffers(2, out->buffers);
        release_context(al, out);
        return false;
    }

    // Two silent stereo frames in each buffer; once both are processed the source is running and each
    // AI buffer takes back one processed buffer.
    static constexpr u8 kSilence[8] = {};
    for (u32 buffer : out->buffers)
        al->buffer_data(buffer, AudioConst::FORMAT_STEREO16, kSilence, sizeof kSilence,
                        static_cast<int>(out->current_rate));
    al->source_queue_buffers(out->source, 2, out->buffers);
    al->source_play(out->source);
    if (failed(al)) {
        audio_output_close(out);
        return false;
    }

    const u32 start = al->milliseconds();
    while (processed_buffers(out) != 2) {
        // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x100 it
        // gives 512 ms.
        if (al->milliseconds() - start >= kPrimingTimeLimitMs) {
            audio_output_close(out);
            return false;
        }
    }
    if (failed(al)) {
        audio_output_close(out);
        return false;
    }
    // Both primed buffers are still in the source's queue, so the first submissions get theirs by
    // unqueueing.
    out->fresh_buffers = 0;
    return true;
}

bool audio_output_submit(AudioOutput* out, const u8* samples, u32 length, u32 rate) {
    const AudioApi* al = out->api;
    length = std::min(length, kAudioMaxBufferBytes);

    int processed = processed_buffers(out);
    if (rate != out->current_rate) {
        // The rate of a queued buffer cannot change: switch only once both buffers have played, and
        // drop these samples until then.
        if (processed != 2) return false;
        std::printf("OpenAL: Switching context buffer frequency to: %u\n", rate);
        // The source goes first, since a buffer still queued on a source cannot be deleted.
        al->delete_sources(1, &out->source);
        al->delete_buffers(2, out->buffers);
        al->gen_buffers(2, out->buffers);
        al->gen_sources(1, &out->source);
        out->current_rate = rate;
        // The new buffers are in no queue and cannot be unqueued, so this counts those to be taken
        // straight from the array. `processed` is still 2 from the old source, which lets this
        // submission pass the test below.
        out->fresh_buffers = 2;
    }
    if (processed == 0) return false;

    convert_samples(out->samples, samples, length);
    u32 buffer;
    if (out->fresh_buffers > 0) {
        // A count of 2 picks index 0, a count of 1 picks index 1.
        buffer = out->buffers[2 - out->fresh_buffers];
        out->fresh_buffers -= 1;
    } else {
        al->source_unqueue_buffers(out->source, 1, &buffer);
    }
    // OpenAL copies the data, so `out->samples` is free for the next submission.
    al->buffer_data(buffer, AudioConst::FORMAT_STEREO16, out->samples, static_cast<int>(length),
                    static_cast<int>(rate));
    al->source_queue_buffers(out->source, 1, &buffer);
    // A count of 1 here means the first buffer on a new source, which has to be started. Otherwise
    // the state is asked first, because playing a source that is already playing restarts its
    // queue.
    if (out->fresh_buffers == 1) {
        al->source_play(out->source);
    } else {
        int state = 0;
        al->get_source_i(out->source, AudioConst::SOURCE_STATE, &state);
        if (state != AudioConst::PLAYING) al->source_play(out->source);
    }

    if (failed(al)) {
        std::fprintf(stderr, "OpenAL: Reporting an error while playing sources!\n");
        std::fprintf(stderr, "Disabling it from this point forward; sorry!\n");
        // True reports an OpenAL error, while dropped samples return false like success.
        return true;
    }
    return false;
}

void audio_output_close(AudioOutput* out) {
    const AudioApi* al = out->api;
    al->delete_sources(1, &out->source);
    al->delete_buffers(2, out->buffers);
    release_context(al, out);
}
