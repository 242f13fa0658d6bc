// Which backup memory the store is built for: the handheld's battery-backed SRAM, or the
// host stand-in, an array in RAM. A build for an operating system gets the stand-in; a
// bare-metal ARM build is the handheld, so a firmware that compiles the sources with its
// own flags gets the real backup memory even without PERMA_DEVICE. Anything else must say.
#pragma once

#if defined(PERMA_DEVICE) && defined(PERMA_HOST)
#error "perma: PERMA_DEVICE and PERMA_HOST are both defined; define one of them"
#elif defined(PERMA_DEVICE)
#define PERMA_BACKEND_DEVICE 1
#elif defined(PERMA_HOST)
#define PERMA_BACKEND_DEVICE 0
#elif defined(__unix__) || defined(__linux__) || defined(__APPLE__) || defined(_WIN32)
#define PERMA_BACKEND_DEVICE 0
#elif defined(__arm__)
#define PERMA_BACKEND_DEVICE 1
#else
#error \
    "perma: no operating system and not ARM; define PERMA_DEVICE for the handheld's backup memory at 0x0E000000, or PERMA_HOST for the host stand-in"
#endif
