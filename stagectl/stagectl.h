/*
 * stagectl: find a motorised XYZ stage controller on a serial port and drive it.
 *
 * Calling order
 *   1. connectDevice(&port, 0, n) opens and identifies the controller; it
 *      fills `port` with an opaque handle (0 means "no port").
 *   2. Any of the query and command functions with that handle.
 *   3. disconnectDevice(&port) closes the port and sets the handle to 0.
 *   sendDataToUSART and receiveDataFromUSART may be used directly for frames
 *   of the host's own.
 *
 * Port numbers and the port table
 *   Port number n (1, 2, ...) is the n-th entry of the port table; 0 asks
 *   connectDevice to scan entries 1 to 32 in order and stop at the first
 *   controller that identifies itself.
 *   - When the environment variable STAGECTL_PORTS is set, the table is its
 *     colon-separated list of device paths, e.g.
 *     STAGECTL_PORTS=/dev/ttyUSB1:/dev/ttyACM0 makes port 1 /dev/ttyUSB1 and
 *     port 2 /dev/ttyACM0. An empty entry keeps its number but names no
 *     device. Any terminal device works, a pseudo-terminal included.
 *   - Otherwise the table is the devices that exist among /dev/ttyUSB*, then
 *     /dev/ttyACM*, then /dev/ttyS*, each group in numeric order (ttyUSB2
 *     comes before ttyUSB10).
 *   The table is read again by every connectDevice call.
 *
 * Line settings
 *   115200 baud, 8 data bits, no parity, 1 stop bit, no flow control, raw
 *   bytes, RTS cleared. The port is opened exclusively: a port another
 *   program (or another handle) holds is skipped.
 *
 * Frames and replies
 *   A command frame is "#" followed by three numbers printed with at least
 *   three digits each ("#%03u%03u%03u") and CR LF. A reply is whatever bytes
 *   are queued at the port 100 ms after the request, at most 64 bytes; a
 *   longer reply is discarded whole and counts as no reply.
 *
 * Buffers
 *   receiveDataFromUSART needs an output buffer of STAGECTL_REPLY_BUFFER (65)
 *   bytes; the identity queries need STAGECTL_REPLY_BUFFER (65) wchar_t.
 *
 * Results
 *   Every function reports failure by its result (false, 0 or NULL); none
 *   prints, throws or aborts. Calls on one process must not overlap: a host
 *   that calls from several threads serialises the calls itself.
 *   connectDevice and sendDataToUSART also leave a reason in errno when they
 *   return false (see each function).
 */
#ifndef STAGECTL_H
#define STAGECTL_H

#include <stdint.h>
#include <wchar.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Room every reply buffer must have: 64 characters and the terminating zero. */
#define STAGECTL_REPLY_BUFFER 65

/*
 * Closes the port `*port` holds (if any), then tries the ports in turn: the
 * given port number alone, or entries 1 to 32 of the port table when
 * `portNumber` is 0. Each port is opened, set up and asked for its serial
 * number; the first one that answers exactly "QD47TW01" (no line end) is kept
 * open and its handle stored in `*port`, and the result is true.
 * When no port matches, every port tried is closed again, `*port` is 0 and
 * the result is false, with errno telling why: EBUSY when a port tried is
 * held by another program (opened exclusively or locked), else EACCES when
 * a port could not be opened for lack of permission, else ENODEV (no
 * controller answered). Only identity index 0 is known: any other index
 * returns false at once without opening any port or changing `*port`.
 */
bool connectDevice(int* port, uint16_t identityIndex, uint16_t portNumber);

/*
 * Closes the port `*port` holds and sets `*port` to 0. A handle that is
 * already 0 gives true. A handle this library did not hand out (or one
 * already closed) is left as it is and gives false, as does a NULL pointer.
 */
bool disconnectDevice(int* port);

/*
 * Writes `text` followed by CR LF, then waits for the line to carry it
 * (12 bytes take 2 ms). The caller's string is not modified and needs no
 * spare room. False on a zero or unknown handle (errno EBADF), a NULL
 * string, or when the bytes could not be written within 50 ms plus 10 ms
 * per byte (errno ETIMEDOUT). Whatever the length, the call gives up after
 * 2 seconds of waiting for the line, and waits at most as long again for the
 * line to carry what it wrote.
 */
bool sendDataToUSART(int port, const char* text);

/*
 * Copies the bytes queued at the port (at most 64, taken as they are, line
 * ends included) and a terminating zero into `reply`, which must have room
 * for STAGECTL_REPLY_BUFFER bytes. True when the reply is non-empty. When
 * more than 64 bytes are queued they are all discarded and the result is
 * false. Never waits for bytes to arrive.
 */
bool receiveDataFromUSART(int port, char* reply);

/*
 * Identity queries: send the frame for code 12 (serial number), 13 (firmware
 * version) or 14 (motherboard version), wait 100 ms and convert the reply to
 * wide characters with the current locale (bytes that do not convert become
 * U+FFFD). `text` must have room for STAGECTL_REPLY_BUFFER wchar_t. True when
 * a non-empty reply arrived.
 */
bool getSerialNumber(int port, wchar_t* text);
bool getFirmwareVersion(int port, wchar_t* text);
bool getMotherBoardVersion(int port, wchar_t* text);

/* Sends the frame for the three numbers; no reply is read. True when written. */
bool motorMotion(int port, uint16_t first, uint16_t second, uint16_t third);

/* The serial number identity index names: "QD47TW01" for 0, NULL otherwise. */
const wchar_t* snSearch(uint16_t identityIndex);

/*
 * Sends the frame (code, 0, 0), waits 100 ms and returns the leading decimal
 * number of the reply (white space skipped, optional sign, digits up to the
 * first non-digit; "1234abc" gives 1234), saturated to the int32_t range.
 * Without a reply it asks once more; after two empty replies it returns 0.
 */
int32_t getStepsQuantity(int port, uint16_t code);

#ifdef __cplusplus
}
#endif

#endif /* STAGECTL_H */
