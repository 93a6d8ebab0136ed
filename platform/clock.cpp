/*
 * Hands the pause on to the host input layer unchanged.
 */
#include "clock.h"

#include "host_input.h"

void delay(unsigned ms) { host::pause(ms); }
