// A media module of an older version: its table must not be used.
#include "platform/media/media_module.h"

namespace {
const PellixMediaApi kOld = {sizeof(unsigned) * 2, kPellixMediaVersion - 1, nullptr, nullptr, nullptr, nullptr, nullptr};
}

extern "C" __attribute__((visibility("default"))) const PellixMediaApi* pellix_media_api(void) { return &kOld; }
