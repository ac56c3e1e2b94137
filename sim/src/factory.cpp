/*
 * Builds the state of a factory-fresh controller. applyFactoryIVariables zeroes every I-variable,
 * then sets the global settings, each motor's defaults and address variables, and the encoder
 * decode of channels 1..16. writeFactoryConversionTable fills Y:$720.. with one entry per present
 * channel. Both count channels with presentChannels, so the decoded channels and the table entries
 * agree.
 */
#include "factory.h"

namespace kelvane::sim {

namespace {

// Motor I-variable defaults by suffix (Ix00..Ix99); the address variables are set per motor below.
struct MotorDefault {
  int suffix;
  double value;
};
constexpr MotorDefault kMotorDefaults[] = {
    {0, 1},     {1, 0},        {8, 96},  {9, 96},     {11, 32000}, {12, 16000},   {13, 0},
    {14, 0},    {15, 0.25},    {16, 32}, {17, 0.25},  {19, 0.25},  {20, 0},       {21, 50},
    {22, 32},   {23, 32},      {26, 0},  {27, 0},     {28, 160},   {29, 0},       {30, 2000},
    {31, 1280}, {32, 1280},    {33, 0},  {34, 1},     {35, 0},     {36, 0},       {37, 0},
    {38, 0},    {39, 0},       {57, 0},  {58, 0},     {60, 0},     {63, 4194304}, {64, -16},
    {65, 0},    {67, 4194304}, {68, 0},  {69, 20480}, {70, 1},     {71, 0},       {72, 171},
    {73, 0},    {74, 0},       {75, 0},  {76, 1},     {77, 0},     {78, 0},       {79, 0},
};

}  // namespace

int presentChannels(const ControllerConfig& config) {
  // Rounds the configured count up to 2, 4 or 8 main channels. Only an 8-channel main board counts
  // expansion boards, 4 channels each, so 8 channels with 2 expansions gives 16.
  const int main = config.channels <= 2 ? 2 : config.channels <= 4 ? 4 : 8;
  return main + (main == 8 ? 4 * config.expansion : 0);
}

int dacAddress(int dac) {
  // DACs come in pairs 8 addresses apart: DAC 3 gives i = 1 and, being odd, $C003 + 8 = $C00B.
  const int i = (dac - 1) / 2;
  return (dac % 2 == 1 ? 0xC003 : 0xC002) + 8 * i;
}

bool isAddressVariable(int n) {
  if (n < 100 || n > 899) return false;
  switch (n % 100) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 25:
    case 81:
    case 83:
      return true;
    default:
      return false;
  }
}

void applyFactoryIVariables(Variables& v, const ControllerConfig& config) {
  v.i.fill(0.0);
  v.i[5] = 2;         // PLCs 1..31 may run
  v.i[9] = 2;         // address I-variables answered in hexadecimal
  v.i[10] = 3713707;  // servo interrupt time [1/8388608 ms]
  v.i[15] = 0;        // trigonometry in degrees
  v.i[19] = 1;        // gather period [servo cycles]
  for (int m = 1; m <= kMotorCount; ++m) {
    const int base = 100 * m;
    for (const MotorDefault& d : kMotorDefaults) v.i[base + d.suffix] = d.value;
    v.i[base + 2] = dacAddress(m);
    // Ix03 and Ix04 of motor m both point at conversion table entry m - 1, e.g. $722 for motor 3.
    v.i[base + 3] = kConversionTable + m - 1;
    v.i[base + 4] = kConversionTable + m - 1;
    v.i[base + 25] = 0xC000 + 4 * (m - 1);
    v.i[base + 83] = 0xC001 + 4 * (m - 1);
  }
  const int channels = presentChannels(config);
  for (int c = 1; c <= 16; ++c) {
    // Each channel owns five I-variables from I900, so channel 16 starts at I975; channels beyond
    // those present get decode 0.
    const int base = 900 + 5 * (c - 1);
    v.i[base] = c <= channels ? 7 : 0;  // decode: x4 quadrature, counter-clockwise
    v.i[base + 2] = 1;                  // capture on the index pulse
  }
}

void writeFactoryConversionTable(Memory& memory, const ControllerConfig& config) {
  const int channels = presentChannels(config);
  for (int k = 0; k < kConversionTableSize; ++k) {
    // Entry k points at channel k+1's register, $C000 + 4k. Entries from the channel count on stay
    // 0, and the first of them ends the table.
    memory.y[kConversionTable + k] = k < channels ? 0x00C000 + 4 * k : 0;
  }
}

}  // namespace kelvane::sim
