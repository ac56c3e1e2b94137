/* VexaLink32W: the VEXA1 driver library.
 *
 * A C interface so that any program can load the library by name ("VexaLink32W", file libVexaLink32W.so) and
 * resolve its functions. Text passes as 8-bit zero-terminated strings; reply buffers are the caller's, with their
 * capacity in bytes (the library never writes past it and always terminates the text). Devices are numbered as
 * in the device set-up (VEXALINK_DEVICES, else ~/.config/vexalink/devices.conf, else one built-in simulated
 * VEXA1 as device 0). Motor-indexed status calls take the motor number minus 1.
 */
#ifndef VEXALINK_H
#define VEXALINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VEXALINK_API __attribute__((visibility("default")))
#else
#define VEXALINK_API
#endif

/* Location codes returned by VexaGetLocation. */
#define VEXA_LOCATION_SERIAL 2
#define VEXA_LOCATION_ETHERNET 3
#define VEXA_LOCATION_PCI 4
#define VEXA_LOCATION_USB 5

/* ---- Devices ---------------------------------------------------------------------------------------------- */

/* Number of configured devices (0 or less: none; the program then offers simulation mode). */
VEXALINK_API int32_t DrvNumberOfDevices(void);
/* The device number of the index-th configured device (0-based), or -1. */
VEXALINK_API int32_t DrvDeviceNumber(int32_t index);
/* A one-line description of the index-th configured device, for a selection dialog. Returns its length, or -1. */
VEXALINK_API int32_t DrvDeviceDescription(int32_t index, char* buffer, int32_t capacity);
/* What was wrong in the device file (one line per entry left out, "file:line: reason"), empty when nothing was.
 * Returns the length, or -1 for an unusable buffer. */
VEXALINK_API int32_t DrvConfigurationProblems(char* buffer, int32_t capacity);

/* Nonzero on success. Opening an open device succeeds and keeps the link. */
VEXALINK_API int32_t OpenVexaDevice(int32_t device);
VEXALINK_API int32_t CloseVexaDevice(int32_t device);
/* 1 = VEXA1; above 1 another model; 0 when the device is not open. */
VEXALINK_API int32_t VexaGetVexaType(int32_t device);
/* 2 serial, 3 Ethernet, 4 PCI, 5 USB, 0 when unknown. */
VEXALINK_API int32_t VexaGetLocation(int32_t device);

/* ---- Command exchange ------------------------------------------------------------------------------------- */

/* Sends one command line and collects the whole reply: reply lines joined with CR, ended by CR. Returns the
 * number of characters placed in reply (0: the command was accepted and has nothing to say); below 1 means no
 * answer: -1 dead link, time-out, device not open or a buffer of capacity below 2 (nothing is sent then), -2
 * the controller refused the command (VexaLastError says why). The reply is cut to fit the capacity (capacity
 * - 1 characters and a terminating zero). The device's time-out bounds the whole reply: a controller that
 * keeps sending without ending its reply gets "no answer", and the rest of that reply is dropped. Whatever
 * arrived before the command was sent is thrown away, so a late reply is never taken for this one's.
 * A single character below 32 is sent alone, without CR. A line holding a CR, LF or other control character
 * (a tab excepted; a CR or LF ending the line is dropped) is refused without being sent, as ERR003. */
VEXALINK_API int32_t VexaGetResponseA(int32_t device, char* reply, int32_t capacity, const char* command);
/* The outcome of the device's last command: 0 accepted, the controller's ERR number when refused
 * (VEXA_ERROR_UNREADABLE when the refusal's number could not be read), -1 no answer. */
#define VEXA_ERROR_UNREADABLE 1000
VEXALINK_API int32_t VexaLastError(int32_t device);
/* Why the device's link last failed (an open that failed, a lost connection), in words for the user; empty when
 * nothing failed. Returns the length, or -1 for an unknown device or an unusable buffer. */
VEXALINK_API int32_t VexaLinkError(int32_t device, char* buffer, int32_t capacity);
/* Sends one character alone (24 = clear pending output, 11 = kill all, 16 = positions, 6 = following errors). */
VEXALINK_API int32_t VexaSendCharA(int32_t device, int32_t character);
/* Sends a line and keeps its reply; VexaGetLineA then returns one reply line per call (a refusal as "ERRnnn"),
 * 0 at the end. VexaSendLineA returns 0 when the controller did not answer. */
VEXALINK_API int32_t VexaSendLineA(int32_t device, const char* line);
VEXALINK_API int32_t VexaGetLineA(int32_t device, char* buffer, int32_t capacity);
/* Serialise a send-and-read sequence against other threads using the same device. The thread that locked
 * releases; ReleaseVexa from a thread holding no lock returns 0 and does nothing. */
VEXALINK_API int32_t LockVexa(int32_t device);
VEXALINK_API int32_t ReleaseVexa(int32_t device);
/* Discards whatever the controller has sent and not yet been read. */
VEXALINK_API void VexaFlush(int32_t device);
/* Terminal forms of SAVE and $$$: send the line, wait for the controller to finish. Nonzero on success. */
VEXALINK_API int32_t VexaSave(int32_t device, const char* line);
VEXALINK_API int32_t VexaReset(int32_t device, const char* line);
/* Sends the lines of a file as commands. Returns nonzero on success, 0 when the path is not a readable file (a
 * folder, say) or a line is refused. The macro, map, log and download switches are accepted for compatibility. */
VEXALINK_API int32_t VexaDownloadA(int32_t device, int32_t reserved1, int32_t reserved2, int32_t reserved3,
                                   const char* path, int32_t macro, int32_t map, int32_t log, int32_t download);

/* ---- I-variables ------------------------------------------------------------------------------------------ */

/* Reads I<number>; returns defaultValue when the controller does not answer with a number. */
VEXALINK_API int16_t VexaGetIVariable(int32_t device, int32_t number, int16_t defaultValue);
VEXALINK_API int32_t VexaGetIVariableLong(int32_t device, int32_t number, int32_t defaultValue);
VEXALINK_API void VexaSetIVariable(int32_t device, int32_t number, int32_t value);
/* Nonzero when I<number> equals value (decimal or "$" hexadecimal text); see the tolerance in the library's
 * documentation (docs/driver.md). */
VEXALINK_API int32_t compare_Ivar(int32_t device, int32_t number, const char* value);

/* ---- Status of a motor (motorIndex = motor number - 1) ---------------------------------------------------- */

VEXALINK_API int32_t VexaAmpEnabled(int32_t device, int32_t motorIndex);
VEXALINK_API int32_t VexaAmpFault(int32_t device, int32_t motorIndex);
VEXALINK_API int32_t VexaOnPositiveLimit(int32_t device, int32_t motorIndex);
VEXALINK_API int32_t VexaOnNegativeLimit(int32_t device, int32_t motorIndex);

/* ---- Logging ---------------------------------------------------------------------------------------------- */

/* on: -1 on, 0 off. Every command and reply is written with a time to the file (default "vexac.log"). */
VEXALINK_API void VexaSetCommandLogging(int32_t device, int32_t on, const char* fileName);
VEXALINK_API void VexaCommandLog(int32_t device, const char* text);

/* ---- Helpers ---------------------------------------------------------------------------------------------- */

/* Upper-case hexadecimal digits of value without leading zeros (no "$"), zero-terminated. Returns the length. */
VEXALINK_API int32_t ConvertToHex(int32_t value, char* buffer, int32_t capacity);

#ifdef __cplusplus
}
#endif

#include "vexalink_routines.h"

#endif /* VEXALINK_H */
