// Until the window exists, no window can be opened: running with video fails at construction.
#include "host/video.h"

bool video_window_open(ViDevice*) { return false; }
void video_frame_ready(HostWindow*) {}
void host_message_loop(Device*) {}
