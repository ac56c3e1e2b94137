/* A driver library that lacks most of its functions: the binding must refuse it with a message, not crash. */
#include <stdint.h>

__attribute__((visibility("default"))) int32_t DrvNumberOfDevices(void) {
  return 1;
}
