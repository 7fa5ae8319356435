// Until sound output exists, opening it succeeds and buffers are dropped.
#include "host/audio.h"

bool audio_output_open(AudioOutput*) { return true; }
void audio_output_submit(AiDevice*, u32, u32, u32) {}
void audio_output_close(AudioOutput*) {}
