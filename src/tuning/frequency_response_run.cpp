#include "tuning/frequency_response_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "commissioning/gathered_data_upload.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/dialogs.h"
#include "link/motor_run.h"
#include "tuning/tuning_common.h"
#include "tuning/tuning_texts.h"

namespace kelvane::tuning {
namespace {

constexpr double kFullOutput = 32767.0;
constexpr int kFinishedHandshake = 123;
constexpr int kMaxAttempts = 4;
constexpr double kAmplitudeCut = 3.0;     // each retry after leaving the travel
constexpr double kEdgeMargin = 1.15;      // the sweep's reach beyond the measured band
constexpr int kPollMs = 20;               // [ms] between polls of P996
constexpr int kMaxCycles = 600000;        // what the gather buffer holds of three sources
constexpr int kFollowingErrorBit = 0x10;  // status word bit 4: killed by the fatal following error
constexpr double kMinMotionCts = 3;       // [cts] a record that moves less holds no response, only noise
// P998 as the program leaves it.
constexpr int kEndFinished = 10, kEndKilled = 20, kEndTravel = 30, kEndStopped = 40;

double servoRateHz(int i10) {
  return i10 > 0 ? 8388608.0 * 1000.0 / i10 : 0.0;
}

std::string hexOf(int value) {
  char b[16];
  std::snprintf(b, sizeof b, "$%X", static_cast<unsigned>(value));
  return b;
}

}  // namespace

SweepPlan planSweep(const SweepSettings& s, int servoInterruptTime) {
  SweepPlan p;
  p.servoRateHz = servoRateHz(servoInterruptTime);
  if (!(s.startHz > 0) || p.servoRateHz <= 0) return p;
  // Three bins at least below the lowest frequency, so the window's spread stays clear of it.
  const double wanted = 3.0 * p.servoRateHz / s.startHz;
  int n = 256;
  while (n < wanted && n < kMaxCycles / 2) n *= 2;
  p.periodCycles = n;
  p.periods = std::clamp(s.measuredPeriods, 1, 16) + 1;
  while (p.periods > 2 && static_cast<long long>(p.periods) * n > kMaxCycles) --p.periods;
  return p;
}

std::optional<SweepSettings> settingsFromFields(const SweepFields& fields, int motor, std::string& problem) {
  SweepSettings s;
  s.motor = motor;
  s.kind = fields.closedLoop ? MeasuredKind::ClosedLoop : MeasuredKind::Plant;
  struct Field {
    const std::string& text;
    double& value;
    const char* name;
  };
  for (const Field& f :
       {Field{fields.startHz, s.startHz, "start frequency"}, Field{fields.endHz, s.endHz, "end frequency"},
        Field{fields.travelCts, s.travelCts, "travel"},
        Field{fields.outputPercent, s.outputPercent, "excitation"}}) {
    const auto v = parseNumber(f.text);
    if (!v) {
      problem = std::string("The ") + f.name + " is not a number.";
      return std::nullopt;
    }
    f.value = *v;
  }
  return s;
}

std::string sweepSettingsProblem(const SweepSettings& s, int servoInterruptTime) {
  const double nyquist = servoRateHz(servoInterruptTime) / 2;
  if (s.motor < 1 || s.motor > 8) return "The motor must be 1 to 8.";
  if (!(s.startHz > 0) || !(s.endHz > s.startHz))
    return "The start frequency must be above 0 Hz and below the end frequency.";
  if (!(s.endHz < nyquist)) {
    char b[120];
    std::snprintf(b, sizeof b, "The end frequency must be below half the servo rate (%.0f Hz).", nyquist);
    return b;
  }
  if (!(s.travelCts >= 1)) return "The travel must be at least 1 count.";
  if (s.kind == MeasuredKind::Plant && !(s.outputPercent > 0 && s.outputPercent <= 100))
    return "The excitation must be above 0 and at most 100 % of full output.";
  if (planSweep(s, servoInterruptTime).periods * 1.0 * planSweep(s, servoInterruptTime).periodCycles >
      kMaxCycles)
    return "The start frequency is too low for the gather buffer.";
  return {};
}

LoopSettings readLoopSettings(link::ControllerLink& link, int motor) {
  auto iv = [&](int suffix) {
    link.SendCommand(link::IVariableName(motor, suffix));
    return link.replyValue();
  };
  LoopSettings l;
  l.ix30 = iv(30), l.ix31 = iv(31), l.ix32 = iv(32), l.ix33 = iv(33);
  l.n1 = iv(36), l.n2 = iv(37), l.d1 = iv(38), l.d2 = iv(39);
  l.ix08 = iv(8), l.ix09 = iv(9), l.ix60 = iv(60);
  link.SendCommand("I10");
  l.i10 = static_cast<int>(link.replyValue());
  return l;
}

FrequencyResponse estimateSweep(MeasuredKind kind, const std::vector<double>& excitation,
                                const std::vector<double>& position, const std::vector<double>& output,
                                double sampleRateHz, int segmentLength, double startHz, double endHz) {
  const std::size_t n = std::min({excitation.size(), position.size(), output.size()});
  if (n < 2) return {};
  // The position of a sample answers the output of the same sample held over one servo cycle.
  const std::span<const double> r(excitation.data(), n), u(output.data(), n), y(position.data(), n);
  // The excitation repeats every segment exactly, so in steady state any segment holds one whole period of
  // every signal: without a window (and without overlap, which would only repeat the same period) there is
  // no leakage at all, where a tapered window would smear the sweep's steep parts between bins. A line taken
  // out of a whole period would add a ramp's spectrum; its mean is all that goes.
  WelchSettings w;
  w.segmentLength = static_cast<std::size_t>(segmentLength);
  w.window = SpectralWindow::Rectangular;
  w.overlap = 0;
  w.detrend = Detrend::Mean;
  FrequencyResponse all = kind == MeasuredKind::Plant ? estimateResponseThrough(r, u, y, sampleRateHz, w)
                                                      : estimateResponse(r, y, sampleRateHz, w);
  FrequencyResponse band;
  band.segments = all.segments;
  band.sampleRateHz = all.sampleRateHz;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all.frequencyHz[i] < startHz || all.frequencyHz[i] > endHz) continue;
    band.frequencyHz.push_back(all.frequencyHz[i]);
    band.response.push_back(all.response[i]);
    band.coherence.push_back(all.coherence[i]);
  }
  return band;
}

FrequencyResponseRun::FrequencyResponseRun(link::ControllerLink& link, commissioning::GatherReader& reader)
    : m_link(link), m_reader(reader) {}

SweepOutcome FrequencyResponseRun::run(const SweepSettings& s) {
  m_stopRequested = false;
  SweepOutcome out;
  if (!m_link.isOpen()) {
    out.message = "No controller is open.";
    return out;
  }
  m_link.SendCommand("I10");
  const int i10 = static_cast<int>(m_link.replyValue());
  out.message = sweepSettingsProblem(s, i10);
  if (!out.message.empty()) {
    out.code = SweepCode::BadSettings;
    m_link.dialogs().ShowMessage(out.message, texts::kBadValue, link::style::kExclamation);
    return out;
  }
  if (!ensureActivated(m_link, s.motor, activationLead(s.motor))) {
    out.code = SweepCode::Refused;
    out.message = "The motor is not activated.";
    return out;
  }
  ensureFullTimeBase(m_link, s.motor);
  const SweepPlan plan = planSweep(s, i10);
  if (!checksPass(s.motor)) {
    out.code = SweepCode::Refused;
    out.message = "An end switch, the amplifier fault or a following-error kill stops the test.";
    return out;
  }
  // What the run changes goes back however it ends: the PLC enable bits and the gather set-up (the program
  // hands back the command or the offset register itself), and the test programs are emptied.
  link::MotorRun owned(m_link);
  owned.usesTestPrograms();
  for (const char* variable : {"I5", "I19", "I20", "I21", "I22", "I23"}) {
    if (!owned.keep(variable)) {
      owned.finish();
      out.code = SweepCode::NoDevice;
      out.message = "The controller did not answer.";
      return out;
    }
  }
  out = measure(s, plan, owned);
  owned.finish();
  return out;
}

bool FrequencyResponseRun::checksPass(int motor) {
  const int16_t saved = m_link.CurrentMotor();
  m_link.SetCurrentMotor(static_cast<int16_t>(motor));
  const bool fault = m_link.CheckAmpFault();
  const bool limits = !fault && m_link.CheckLimits();
  m_link.SetCurrentMotor(saved);
  if (fault || limits) return false;
  m_link.SendCommand("RX:" + hexOf(60 * motor + 33));
  if (static_cast<long long>(m_link.replyValue()) & kFollowingErrorBit) {
    const std::string m = std::to_string(motor);
    m_link.dialogs().ShowMessage("Motor #" + m + " was killed by its fatal following error (I" + m +
                                     "11). Check the motor and I" + m + "11 before the test.",
                                 texts::kWarning, link::style::kStop);
    return false;
  }
  return true;
}

// The travel the program watches: the user's, and at most half the fatal following error (Ix11, 1/16 cts),
// so that the program ends a sweep that grows too large before the following error kills the motor.
double FrequencyResponseRun::allowedTravel(const SweepSettings& s) {
  m_link.SendCommand(link::IVariableName(s.motor, 11));
  const double fatal = m_link.replyValue() / 16.0;
  return fatal > 0 ? std::max(1.0, std::min(s.travelCts, fatal / 2)) : s.travelCts;
}

SweepOutcome FrequencyResponseRun::measure(const SweepSettings& s, const SweepPlan& plan,
                                           link::MotorRun& owned) {
  SweepOutcome out;
  out.loop = readLoopSettings(m_link, s.motor);
  out.sampleRateHz = plan.servoRateHz;
  const bool closed = s.kind == MeasuredKind::ClosedLoop;
  double amplitude = closed ? allowedTravel(s) / 2 : std::round(kFullOutput * s.outputPercent / 100.0);
  for (out.attempts = 1; out.attempts <= kMaxAttempts; ++out.attempts) {
    out.amplitude = amplitude;
    // After a kill (the kill button, Ctrl+K) nothing starts again.
    if (!owned.mayMove()) {
      out.code = SweepCode::Killed;
      out.message = texts::kMotorKilled;
      return out;
    }
    switch (sweepOnce(s, plan, amplitude, owned)) {
      case Ending::Finished:
        out.code = upload(s, plan, out);
        if (out.code == SweepCode::NoData) out.message = texts::kNoGatheredData;
        if (out.code == SweepCode::NoMotion)
          out.message =
              "The motor did not move during the sweep (less than 3 counts): no response was measured. Check "
              "that it is enabled, phased and free to move, and raise the excitation.";
        return out;
      case Ending::Killed:
        out.code = SweepCode::Killed;
        out.message = texts::kMotorKilled;
        return out;
      case Ending::Stopped:
        out.code = SweepCode::Stopped;
        out.message = "Stopped.";
        return out;
      case Ending::TimedOut:
        out.code = SweepCode::TimedOut;
        out.message = "The test program did not report its end in time; the motor was killed.";
        return out;
      case Ending::TravelExceeded:
        amplitude /= kAmplitudeCut;
        m_link.waiter().sleepMs(300);  // the loop takes the motor back to where it stood
        break;
    }
  }
  out.attempts = kMaxAttempts;
  out.code = SweepCode::TravelExceeded;
  out.message = "The motor left the travel even with the smallest excitation; allow more travel.";
  return out;
}

FrequencyResponseRun::Ending FrequencyResponseRun::sweepOnce(const SweepSettings& s, const SweepPlan& plan,
                                                             double amplitude, link::MotorRun& owned) {
  const bool closed = s.kind == MeasuredKind::ClosedLoop;
  const double travel = allowedTravel(s);
  // The plant's excitation is full over the top two octaves and falls with the square of the frequency below
  // them: a force moves the motor as 1/f^2, and the loop's own resonance amplifies it near its bandwidth.
  const double corner = closed ? 0.0 : std::max(s.startHz, s.endHz / 4);
  // The sweep reaches a little beyond the band, so the bins at its edges get their full share.
  const double sweepStart = s.startHz / kEdgeMargin;
  const double sweepEnd = std::min(s.endHz * kEdgeMargin, std::max(s.endHz, 0.45 * plan.servoRateHz));
  const int32_t started = m_link.driver().DownloadFrequencyResponseTest(
      m_link.DeviceNumber(), s.motor, closed ? 1 : 0, static_cast<float>(sweepStart),
      static_cast<float>(sweepEnd), static_cast<float>(amplitude), static_cast<float>(corner),
      static_cast<int32_t>(std::lround(travel)), plan.periodCycles, plan.periods);
  if (started != 1) return Ending::TimedOut;
  const Ending ending = waitForEnd(plan);
  if (ending == Ending::TimedOut) {
    // The program did not answer: stop the motor here and hand back what the program holds.
    owned.killsOnExit(s.motor);
    m_link.SendCommand("DIS PLC 31");
    m_link.SendCommand(closed ? "M1005=P1004" : "M1001=P1006");
  }
  return ending;
}

FrequencyResponseRun::Ending FrequencyResponseRun::waitForEnd(const SweepPlan& plan) {
  auto& waiter = m_link.waiter();
  const int64_t deadline = waiter.nowMs() + static_cast<int64_t>(plan.durationS() * 3000.0) + 5000;
  int64_t stopDeadline = -1;
  while (true) {
    m_link.SendCommand("P996");
    if (std::lround(m_link.replyValue()) == kFinishedHandshake) break;
    waiter.processEvents();
    if (m_stopRequested && stopDeadline < 0) {
      m_link.SendCommand("P996=999");
      stopDeadline = waiter.nowMs() + 1000;
    }
    const int64_t now = waiter.nowMs();
    if (now >= deadline || (stopDeadline >= 0 && now >= stopDeadline)) return Ending::TimedOut;
    waiter.sleepMs(kPollMs);
  }
  m_link.SendCommand("P998");
  switch (static_cast<int>(std::lround(m_link.replyValue()))) {
    case kEndFinished:
      return m_stopRequested ? Ending::Stopped : Ending::Finished;
    case kEndKilled:
      return Ending::Killed;
    case kEndTravel:
      return Ending::TravelExceeded;
    case kEndStopped:
      return Ending::Stopped;
    default:
      return Ending::TimedOut;
  }
}

SweepCode FrequencyResponseRun::upload(const SweepSettings& s, const SweepPlan& plan, SweepOutcome& out) {
  m_reader.flush();
  const int32_t samples = m_reader.collect(3);
  const int32_t lead = plan.periodCycles;
  if (samples < lead + 2 * plan.periodCycles) return SweepCode::NoData;
  std::vector<std::vector<double>> raw(3, std::vector<double>(static_cast<std::size_t>(samples)));
  for (int k = 0; k < 3; ++k) m_reader.readSamples(k, samples, raw[static_cast<std::size_t>(k)].data());
  const double position = 1.0 / (32.0 * out.loop.ix08);
  const double excitation = s.kind == MeasuredKind::ClosedLoop ? position : 1.0 / 16.0;
  auto scaled = [&](int k, double factor) {
    const auto& v = raw[static_cast<std::size_t>(k)];
    std::vector<double> o(v.begin() + lead, v.end());
    for (double& x : o) x *= factor;
    return o;
  };
  const std::vector<double> moved = scaled(1, position);
  const auto [lowest, highest] = std::minmax_element(moved.begin(), moved.end());
  // A motor that stood still answers nothing: its estimate would be noise over nothing, not a plant.
  if (*highest - *lowest < kMinMotionCts) return SweepCode::NoMotion;
  out.response = estimateSweep(s.kind, scaled(0, excitation), moved, scaled(2, 1.0 / 256.0), plan.servoRateHz,
                               plan.periodCycles, s.startHz, s.endHz);
  return out.response.size() > 0 ? SweepCode::Completed : SweepCode::NoData;
}

}  // namespace kelvane::tuning
