/* VexaLink32W test and calculation routines: test moves and test programs that run on the controller with data
 * gathering, gathered-data upload, and the statistics and differentiation of gathered responses.
 * Included by vexalink.h; declared with the same conventions. */
#ifndef VEXALINK_ROUTINES_H
#define VEXALINK_ROUTINES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* VEXALINK_ROUTINES_H */
