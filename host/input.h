// Keyboard input for controller 1.
#pragma once

#include "core/types.h"

// host/input.cpp. The caller holds the window's input mutex.
void input_key_pressed(Device* device, u32 virtual_key);
void input_key_released(Device* device, u32 virtual_key);
