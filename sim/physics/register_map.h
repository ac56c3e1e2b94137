#pragma once
// Where the servo system keeps each motor's registers and the channels' flags in X/Y memory, and the bits of
// the words it writes. resources/Mvar.VXA and docs/command-language.md name the same places.

namespace kelvane::sim::regs {

// Motor n's registers lie at 60n + offset (X memory unless said).
constexpr int motorBase(int motor) {
  return 60 * motor;
}
constexpr int kPhasePosition = 5;      // X, 24 bits signed: commutation phase position [cts]
constexpr int kCommandedPosition = 8;  // D (X upper, Y lower), 48 bits: [1/(32 Ix08) cts]
constexpr int kActualPosition = 11;    // D, 48 bits: [1/(32 Ix08) cts]
constexpr int kFollowingError = 14;    // X, 24 bits signed: [1/16 cts]
constexpr int kStatus = 33;            // X: the status bits below
constexpr int kVelocity = 51;          // X, 24 bits signed: actual velocity [1/(32 Ix09) cts/servo cycle]
constexpr int kOutputOffset = 58;      // X, bits 4..23 signed: offset added to the output [output units]
constexpr int kOutput = 62;            // X, bits 8..23 signed: the output [output units]

// Bits of the motor status word.
constexpr int kPositiveLimitBit = 0;  // stopped on the positive end limit
constexpr int kNegativeLimitBit = 1;  // stopped on the negative end limit
constexpr int kHomeCompleteBit = 2;
constexpr int kAmpFaultBit = 3;             // amplifier fault seen while enabled (latched until re-enabled)
constexpr int kFatalFollowingErrorBit = 4;  // killed by the Ix11 limit (latched until re-enabled)
constexpr int kOpenLoopBit = 5;
constexpr int kAmpEnabledBit = 6;  // the controller's amplifier enable output
constexpr int kInPositionBit = 7;
constexpr int kHomeSearchBit = 8;
// Inputs of the flag channel Ix25 names, as the motor sees them.
constexpr int kPositiveLimitInputBit = 9;   // positive end switch (wired to the -LIM input), 1 = active
constexpr int kNegativeLimitInputBit = 10;  // negative end switch (+LIM input), 1 = active
constexpr int kAmpFaultInputBit = 11;       // fault as the Ix25 polarity reads the line, 1 = fault
constexpr int kHomeFlagInputBit = 12;       // home flag, 1 = high
constexpr int kIntegratedCurrentBit = 13;   // killed by the I2T limit Ix57/Ix58 (latched, with kAmpFaultBit)

// Any motor killed by its fatal following error (M1014): X:$11 bit 0.
constexpr int kGlobalStatus = 0x11;
constexpr int kAnyFatalFollowingErrorBit = 0;

// Encoder/flag channel c (1..16): flags at $C000 + 4(c-1), decoded counter (24 bits) at $C001 + 4(c-1), X.
constexpr int channelFlags(int channel) {
  return 0xC000 + 4 * (channel - 1);
}
constexpr int channelCounter(int channel) {
  return 0xC001 + 4 * (channel - 1);
}
// The captured counter value of the channel, Y memory at the counter's address.
constexpr int kFlagAmpEnableBit = 14;  // output
constexpr int kFlagCaptureBit = 16;    // a position was captured since the capture was armed
constexpr int kFlagIndexBit = 17;      // C channel, high during the cycle the index passed
constexpr int kFlagHomeBit = 18;
constexpr int kFlagPlusLimitPinBit = 19;   // the +LIM pin: the negative end switch
constexpr int kFlagMinusLimitPinBit = 20;  // the -LIM pin: the positive end switch
constexpr int kFlagFaultLineBit = 21;      // the amplifier fault line level, 1 = high

// Encoder conversion table: Y:$720 + k names a source, X:$720 + k holds its position x 32.
constexpr int kConversionTable = 0x720;
constexpr int kConversionTableMax = 32;

// Ix25 bits.
constexpr int kIx25FaultHighTrue = 0x800000;
constexpr int kIx25KillThisMotor = 0x400000;
constexpr int kIx25KillCoordinateSystem = 0x200000;
constexpr int kIx25IgnoreFault = 0x100000;
constexpr int kIx25NoLimits = 0x20000;
constexpr int kIx25NoAmpEnable = 0x10000;

}  // namespace kelvane::sim::regs
