/* VexaLink32W test and calculation routines: test moves and test programs that run on the controller with data
 * gathering, gathered-data upload, and the statistics and differentiation of gathered responses.
 * Included by vexalink.h; declared with the same conventions. The programs each routine downloads, the gather
 * sources and the statistics are described in docs/driver-routines.md.
 *
 * Every test routine downloads its programs, starts them and returns at once; the program sets P996 to 123 when
 * it has finished (its gathered data then wait on the controller for VexaCollectGatherData). The test routines
 * use PLC 30, PLC 31, motion program 999 and the P- and M-variables reserved for the tests. */
#ifndef VEXALINK_ROUTINES_H
#define VEXALINK_ROUTINES_H

#include <stdint.h>

#ifndef VEXALINK_API
#if defined(__GNUC__)
#define VEXALINK_API __attribute__((visibility("default")))
#else
#define VEXALINK_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the test routines. Started (1) means the program runs; a negative result means nothing moves. */
#define VEXA_ROUTINE_STARTED 1
#define VEXA_ROUTINE_NO_DEVICE (-1)    /* the device is not open */
#define VEXA_ROUTINE_BAD_ARGUMENT (-2) /* motor outside 1..8, a time or magnitude out of range, a null pointer */
#define VEXA_ROUTINE_REFUSED (-3)      /* the controller refused a line (error reply); see the command log */
#define VEXA_ROUTINE_NO_ANSWER (-4)    /* the link gave no answer */
#define VEXA_ROUTINE_CANCELLED (-5)    /* six-step: the run was cancelled (P996 = 999) */
#define VEXA_ROUTINE_NOT_FINISHED (-6) /* six-step: results read before the program reached P998 = 10 */

/* ---- Test moves (closed loop, with data gathering) ---------------------------------------------------------
 * The loop is closed where the motor stands (a killed motor is enabled holding its position), then the program
 * moves the commanded position by sizeCounts: at once (step) or along 3u^2 - 2u^3 of the time (parabolic: a
 * parabolic velocity). A bidirectional move comes back to the start over the same time. Gathered sources, in
 * order: commanded position, actual position (both in 1/(32 x Ix08) counts) and the output register (output
 * units x 256), every I19 servo cycles with I19 the smallest that keeps the record within 4000 samples.
 * timeMs 1..30000, sizeCounts not 0. */
VEXALINK_API int32_t DoAPositionLoopStep(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                                         int32_t bidirectional);
VEXALINK_API int32_t DoAParabolicMove(int32_t device, int32_t motor, int32_t sizeCounts, int16_t timeMs,
                                      int32_t bidirectional);
/* Gantry forms: both motors receive the same command; the gathered sources are those of the first motor. */
VEXALINK_API int32_t DoAGantryPositionLoopStep(int32_t device, int32_t motor, int32_t secondMotor,
                                               int32_t sizeCounts, int16_t timeMs, int32_t bidirectional);
VEXALINK_API int32_t DoAGantryParabolicMove(int32_t device, int32_t motor, int32_t secondMotor, int32_t sizeCounts,
                                            int16_t timeMs, int32_t bidirectional);

/* ---- Open-loop test ----------------------------------------------------------------------------------------
 * A symmetric square wave of open-loop output: +magnitude % of full output for timeMs, then -magnitude %, as
 * `repetitions` full cycles, then zero output; the drive is held back while it pushes into an active end
 * switch. Gathered every 10 servo cycles (I19 = 10), in order: actual position [1/(32 x Ix08) counts], actual
 * velocity [1/(32 x Ix09) counts per servo cycle], output register (output units x 256).
 * magnitudePercent 1..100, timeMs 1..30000, repetitions 1..100. */
VEXALINK_API int32_t DownloadOpenLoopTestProgramForVEXA1(int32_t device, int32_t motor, int16_t magnitudePercent,
                                                         int16_t timeMs, int16_t repetitions, int32_t reserved1,
                                                         int32_t reserved2);

/* ---- Six-step commutation test -----------------------------------------------------------------------------
 * Holds a current vector of magnitudePercent (0 < m <= 100) at six angles 60 degrees apart, P999 ms each, and
 * records the encoder displacement of each step; P998 counts from 0 to 10 as the test advances. */
VEXALINK_API int16_t DownloadCurrentSixStepTestProgram(int32_t device, int32_t motor, float magnitudePercent,
                                                       int32_t reserved1, int32_t reserved2);
/* Writes the six per-step displacements [counts] to steps[0..5]. VEXA_ROUTINE_CANCELLED when the run was
 * cancelled (P996 = 999); VEXA_ROUTINE_NOT_FINISHED when it has not reached P998 = 10. */
VEXALINK_API int16_t ReadResultsFromSixStepTest(int32_t device, int32_t* steps, int32_t reserved);

/* ---- Automatic tuning --------------------------------------------------------------------------------------
 * Downloads PLC 31 (disabled) and the gather sources (actual position, actual velocity, output register). Each
 * enable with P1019 = 1 runs one excitation: P1020 output units added to the open-loop output for P1022 ms or
 * until the motor is P1023 (1/(32 x Ix08) counts) away from M1016, gathering while it lasts (torqueMode
 * nonzero: and while it brakes); then it stops the motor with the reverse output until the motion turns (so the
 * whole excursion stays within 2 x P1023) and, unless noJog is nonzero, returns it to M1016 in closed loop
 * along a smooth path that takes P1003 servo cycles, at least twice the excitation's length and 100 ms. It ends with P1019 = 0 and P996 = 123 and disables
 * itself; P1021 receives the excitation's length [ms]. M1017 reads the actual position (1/(32 x Ix08) counts),
 * so "M1016=M1017" marks a run's start. See docs/driver-routines.md. */
VEXALINK_API int32_t DownloadAutoTuningPLC(int32_t device, int32_t motor, int32_t torqueMode, int32_t noJog);
VEXALINK_API int32_t DownloadGantryAutoTuningPLCP1(int32_t device, int32_t motor, int32_t secondMotor,
                                                   int32_t torqueMode, int32_t noJog);

/* ---- Frequency response ---------------------------------------------------------------------------------
 * A swept sine: a logarithmic chirp from startHz to endHz over periodCycles servo cycles, repeated `periods`
 * times, in closed loop where the motor stands (a killed motor is enabled holding its position). closedLoop
 * nonzero: added to the commanded position, amplitude [counts]; zero (the plant): added to the output through
 * the output offset register, amplitude [output units] reached at cornerHz and above (rising with the square
 * of the frequency below it; cornerHz 0: at every frequency). The run ends early, handing back what it
 * changed in the same servo cycle, when the motor is killed, when it moves travelCounts away from where it
 * stood, or when P996 is set to 999. Gathered every servo cycle (I19 = 1), in order: the excitation (commanded
 * position [1/(32 x Ix08) counts] or output offset register [output units x 16]), actual position
 * [1/(32 x Ix08) counts], output register (output units x 256). At the end P998 tells how it ended: 10 done,
 * 20 killed, 30 travel exceeded, 40 stopped by the host; P996 = 123.
 * 0 < startHz < endHz < half the servo rate, amplitude > 0 (plant: at most 32767), travelCounts > 0,
 * periodCycles >= 64, periods >= 2, periodCycles x periods <= 600000. */
VEXALINK_API int32_t DownloadFrequencyResponseTest(int32_t device, int32_t motor, int32_t closedLoop, float startHz,
                                                   float endHz, float amplitude, float cornerHz,
                                                   int32_t travelCounts, int32_t periodCycles, int32_t periods);

/* ---- Gathered data -----------------------------------------------------------------------------------------
 * Uploads the controller's gather buffer. *sourceCount: in, the sources the caller expects; out, the sources
 * gathered. Returns the samples per source (also in *sampleCount), 0 when nothing was gathered, negative on a
 * link failure. The upload stays with the device until the next one. */
VEXALINK_API int32_t VexaCollectGatherData(int32_t device, int32_t* sourceCount, int32_t* sampleCount);
/* Copies source sourceIndex (0-based) of the last upload to firstElement[0..], at most *sampleCount values;
 * *sampleCount receives the number copied, which is also returned (negative: no upload or no such source).
 * totalCount (sources x samples as the caller counted them) is accepted for compatibility. */
VEXALINK_API int32_t VexaGetGatherSamples(int32_t device, int32_t sourceIndex, int32_t* sampleCount,
                                          double* firstElement, int32_t totalCount);

/* ---- Calculations ------------------------------------------------------------------------------------------
 * Step statistics of positions[0..sampleCount-1] sampled every i19 servo cycles of i10/8388608 ms. Each of the
 * six text buffers must hold 21 bytes: it receives exactly 20 characters (left-aligned, blank-padded) and a
 * terminating zero. Definitions:
 *  - positions are taken relative to the first sample (a step from 1000 to 2000 reads as 0 to 1000; a step
 *    downwards is analysed like one upwards);
 *  - a record whose last tenth lies back near the start while the end of its first half lies beyond half the
 *    step size is an out-and-back move: only its first half is analysed;
 *  - final value: the mean of the last tenth of the analysed samples; percentages are of the final value;
 *  - rise time: first crossing of 10 % to first crossing of 90 % of the final value;
 *  - peak time: from the start to the largest excursion beyond the final value (overshoot counted only when
 *    it comes before the last tenth and exceeds the final value by at least 1 count and 0.1 %);
 *  - overshoot: that excursion in percent of the final value;
 *  - settling time: the last exit from the +-2 % band around the final value ("not settled" when the record
 *    still leaves the band within its last tenth);
 *  - damping ratio from the overshoot M: -ln(M) / sqrt(pi^2 + ln(M)^2); natural frequency [Hz] from the peak
 *    time tp: 1 / (2 tp sqrt(1 - z^2)); both "n/a: no overshoot" without overshoot.
 * Returns 1, or VEXA_ROUTINE_BAD_ARGUMENT (texts say why when the buffers exist). */
VEXALINK_API int32_t CalculateStepStatistics(const int32_t* positions, int32_t sampleCount, int32_t stepSize,
                                             int32_t i10, int32_t i19, char* riseTime, char* peakTime,
                                             char* naturalFrequency, char* overshoot, char* dampingRatio,
                                             char* settlingTime);
/* Turns data[0..sampleCount-1] (positions [counts], every i19 servo cycles of i10/8388608 ms) into velocities
 * [counts/ms] in place: central differences, one-sided at both ends, rounded. Writes the smallest and largest
 * velocity. Returns sampleCount, or VEXA_ROUTINE_BAD_ARGUMENT (data unchanged). */
VEXALINK_API int32_t DifferentiateTheData(int32_t* data, int32_t sampleCount, int32_t i10, int32_t i19,
                                          int32_t* smallest, int32_t* largest);

#ifdef __cplusplus
}
#endif

#endif /* VEXALINK_ROUTINES_H */
