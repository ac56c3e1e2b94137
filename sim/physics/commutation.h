#pragma once
// The controller's sine commutation: from the torque command, the magnetizing current and the electrical
// angle it believes the rotor has, the two phase outputs: A = Re(z), B = Re(z e^(j 2 pi Ix72/256)) for the
// current vector z. Ix72 = 85 puts B a third of a cycle ahead of A, 171 a third behind; that is how the
// controller matches the order of the motor's phases to the encoder's counting direction.

namespace kelvane::sim {

struct PhaseOutputs {
  double a = 0;  // [output units]
  double b = 0;
};

// Electrical angle [rad] from the phase position register: Ix70 cycles per Ix71 counts (0 cycles if Ix71 =
// 0).
double commutationAngle(double phaseRegister, double ix70, double ix71);

// torque: the loop output (quadrature current); magnetizing: Ix77 (direct current, 0 for permanent magnets).
PhaseOutputs commutate(double torque, double magnetizing, double angleRad, double ix72);

}  // namespace kelvane::sim
