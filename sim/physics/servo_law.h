#pragma once
// The position loop of one motor: PID with feed-forward, the Ix36..Ix39 biquad, friction feed-forward, offset
// and output clamp. One call of update() is one loop update (every Ix60+1 servo cycles).

namespace kelvane::sim {

// The motor's loop I-variables, as numbers (Ix36..Ix39 are fractions, the rest whole numbers).
struct ServoGains {
  double ix08 = 96;                               // position loop scale
  double ix09 = 96;                               // velocity loop scale
  double ix29 = 0;                                // output offset [output units]
  double ix30 = 0;                                // proportional
  double ix31 = 0;                                // derivative
  double ix32 = 0;                                // velocity feed-forward
  double ix33 = 0;                                // integral
  int ix34 = 0;                                   // 1: integrate only while the commanded velocity is zero
  double ix35 = 0;                                // acceleration feed-forward
  double ix36 = 0, ix37 = 0, ix38 = 0, ix39 = 0;  // N1, N2, D1, D2
  double ix68 = 0;                                // friction feed-forward [output units]
  double ix69 = 32767;                            // output limit [output units]
};

struct ServoInput {
  double followingError = 0;   // commanded - actual position [cts]
  double actualVelocity = 0;   // [cts/update], from the velocity feedback
  double commandVelocity = 0;  // [cts/update]
  double commandAccel = 0;     // [cts/update^2]
  double extraOffset = 0;      // offset register written by programs [output units]
};

class ServoLaw {
 public:
  // Output of one loop update [output units], clamped to +-Ix69.
  double update(const ServoGains& gains, const ServoInput& in);
  // Forget the integrator and the filter history (the loop is closed afresh).
  void reset();
  // What the integrator adds to the output now [output units].
  double integralAction() const { return m_integralAction; }

 private:
  double m_integralAction = 0;    // running sum of Ix30 Ix08 Ix33 e / 2^42 [output units]
  double m_in1 = 0, m_in2 = 0;    // filter inputs one and two updates ago
  double m_out1 = 0, m_out2 = 0;  // filter outputs one and two updates ago
};

}  // namespace kelvane::sim
