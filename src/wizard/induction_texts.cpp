/*
 * Builds the three-step tuning procedure that is shown beside the tuning window, with the motor
 * number inserted into each magnetizing current and slip gain variable name.
 */
#include "wizard/induction_texts.h"

namespace kelvane::wizard::texts {

std::string slipTuningProcedure(int motor) {
  const std::string n = std::to_string(motor);
  // Paragraphs are separated by bare carriage returns, two for each blank line.
  const std::string lb = "\r";
  // For motor 2 the names come out as I277 and I278. A two-digit motor such as 10 gives I1077.
  return "For analog sinusoidal commutation of AC Induction motors you need to interactively tune I" + n +
         "77 and I" + n + "78. The three step procedure is as follow. " + lb + lb + "STEP1: Use I" + n +
         "77(magnetizing current) between 500-1000 as beginning point. Adjust I" + n +
         "78 (slip gain) until you obtain a linear speed Vs. time curve similar to fig. 1 from the Example "
         "Plots. " +
         lb + lb + "STEP2: Increase I" + n + "77 and decrease I" + n + "78 while keeping the product 1" + n +
         "77*I" + n +
         "78 constant, until maximum acceleration is achieved in the linear range. Stop if the speed Vs. "
         "time "
         "curve goes non-linear, as in fig. 2 and 3 from the Example Plots." +
         lb + lb + "STEP3: If your application requires the motor to have higher top speed, increase I" + n +
         "78 and decrease I" + n + "77 keeping the product I" + n + "77*I" + n +
         "78 constant. If your application needs higher torque at lower speed, increase I" + n +
         "77 and decrease I" + n + "78 keeping the product I" + n + "77*I" + n + "78 constant. ";
}

}  // namespace kelvane::wizard::texts
