// Sound output, as the AI uses it: one OpenAL device, context and source with two buffers that are
// queued, played and reused at the AI's sample rate. Emulation never waits for it: a buffer that finds
// no processed OpenAL buffer is dropped. Its record, `AudioOutput`, lives in the machine's `AiDevice`.
#pragma once

#include "core/host_link.h"
#include "core/types.h"

// host/audio.cpp (with `audio_output_open` and `audio_output_submit`, core/host_link.h)
// Releases the source, both buffers, the context and the device: opening's way out after a failure.
void audio_output_close(AudioOutput* output);
