#include "wizard/page_texts.h"

#include <cstdlib>

#include "wizard/number_text.h"

namespace kelvane::wizard {

int decodeMultiplication(int decode) {
  switch (decode) {
    case 1:
    case 5:
      return 1;
    case 2:
    case 6:
      return 2;
    case 3:
    case 7:
      return 4;
    default:
      return 0;
  }
}

std::string timesText(int decode) {
  const int times = decodeMultiplication(decode);
  return times == 4 || times == 2 ? "(times " + std::to_string(times) + ")" : "";
}

namespace {

const std::string LB(1, kLineBreak);

std::string page7Text(const PageFacts& f) {
  std::string t = "The measured number of encoder counts between steps are as follows:" + LB;
  long total = 0;
  for (int k = 1; k <= 6; ++k) {
    t += numberText(f.sixSteps[k]) + " ";
    total += std::labs(f.sixSteps[k]);
  }
  t += LB + "The total measured number of encoder counts per commutation cycle is" + numberText(total) +
       " cts." + LB + LB + "We now need some information about your motor. ";
  if (f.linear) {
    t +=
        "Please select your units (inches or mm), the distance between pole pairs, and the number of encoder "
        "counts " +
        timesText(f.commDecode) +
        " per unit (as determined by your linear encoder). "
        "You may have to refer to your encoder/motor manual.  "
        "Select 'Continue' to proceed to the next step when finished.";
  } else {
    t += "Please supply the total number of encoder counts " + timesText(f.commDecode) +
         " per revolution of the motor.  "
         "Also, if you wish, indicate the number of poles this motor has.  Select 'Continue' to proceed to "
         "the "
         "next step.";
  }
  return t;
}

std::string feedbackChannelText(int page) {
  const bool velocity = page == 17 || page == 18;
  std::string t = velocity ? "Motor position control by VEXA requires on-going velocity feedback. "
                           : "Motor position control by VEXA requires on-going position feedback. ";
  t += (page == 13 || page == 18) ? "Please select the channel to be used."
                                  : "Please select the encoder channel to be used.";
  t += LB + LB;
  if (page != 17) t += "Please make a selection from the shown choices and select 'Continue'.";
  return t;
}

std::string decodeTestText(int page, int channel) {
  std::string t =
      page == 19
          ? "We will now do an Open Loop Move to determine the velocity encoder direction decode and set I"
          : "We will now do an Open Loop Move to determine the encoder direction decode and set I";
  return t + std::to_string(895 + 5 * channel) + "." + LB +
         " This is needed to get correct polarity for closing the position servo loop."
         "Also, please choose either x4, x2 or x1 quadrature decode. "
         "Note that x4 quadrature decode is the default and is the most commonly used." +
         LB + LB + "WARNING!!!! Your motor may run away.TO AVOID INJURY AND BREAKAGE, " + LB +
         "MAKE SURE YOUR LOAD IS DETACHED FROM MOTOR!!!!!! ";
}

}  // namespace

int decodeVariable(int channel) {
  return 900 + 5 * (channel - 1);
}

std::string stepLabel(int page) {
  return "Page " + numberText(page) + " of 22";
}

std::string pageTitle(int page, const PageFacts& f) {
  switch (page) {
    case 1:
      return "Global Servo Frequency Selection ";
    case 2:
      return "Motor Type Selection";
    case 3:
      return "DAC Channel Selection";
    case 4:
      return "Amp Fault and Position Limit Selection";
    case 5:
      return "'On-Going' Commutation Feedback Selection...";
    case 6:
      return std::string(" ") + "Six-Step" + " " + " Test...";
    case 7:
      return "Commutation Size Verification";
    case 8:
      return "Motor #" + trimmedNumber(f.motor) + " Phasing....";
    case 9:
      return f.kind == MotorKind::Induction ? "Slip Gain And Magnitizing Current Selection"
                                            : "Applying the Phase Register Value";
    case 10:
      return "Resolver Selection for Motionless Phasing";
    case 11:
      return "Position Loop Feedback Sensor Setup";
    case 12:
      return "Position Encoder Channel Selection";
    case 13:
      return "Position Resolver Channel Selection";
    case 14:
      return "DAC Offset Removal";
    case 15:
      return "Position Encoder Direction Decode Test";
    case 16:
      return "Velocity Loop Feedback Sensor Setup";
    case 17:
      return "Velocity Encoder Channel Selection";
    case 18:
      return "Velocity Resolver Channel Selection";
    case 19:
      return " Velocity Encoder Direction Decode Test";
    case 20:
      return "Position Loop Tuning";
    case 21:
      return "Motor Homing Setup";
    case 22:
      return "Motor Setup Complete!";
    default:
      return "";
  }
}

int helpTopic(int page, const PageFacts& f) {
  static constexpr std::array<int, 23> topics{0,  3,  4,  5,  6,  7,  9,  10, 12, 14, 43, 44,
                                              45, 46, 23, 47, 48, 49, 50, 29, 30, 51, 39};
  if (page < 1 || page > kLastPage) return 0;
  if (page == 9 && f.kind == MotorKind::Induction) return 16;
  return topics[page];
}

std::string instructionText(int page, const PageFacts& f) {
  const int m = f.motor;
  switch (page) {
    case 1:
      return "Your choices for the servo frequency will determine the performance of your "
             "servo loop and commutation. This software assumes that it is set to factory default value. "
             "If you know the E-jumpers have been set differently than factory default, "
             "you may need to physically examine the VEXA board's E-jumper settings "
             "and make corrections here to ensure valid interface of the software and the hardware. "
             "If you feel that there is any discrepancy in E-jumper set up, "
             "please power off the VEXA and examine it. " +
             LB + LB + "Afterwards, select 'Continue' to proceed to the next step...";
    case 2:
      return "Our next step is to specify the motor type. "
             "Please select motor type for Motor #" +
             numberText(m) + ". " + LB +
             "Don't forget to also specify if you have a conventional rotary or a linear motor, "
             "if you have a DC brushless motor. " +
             LB + LB +
             "When you have made your selection, click on the 'Continue' button to proceed to the next "
             "step...";
    case 3:
      if (f.kind == MotorKind::DcBrush) {
        return "Please choose the DAC output channel you will use for Motor #" + trimmedNumber(m) + ".  " +
               "For a DC brush motor, you should use DAC channel " + numberText(m) + ".  " + LB + LB +
               "When you have made your choices, select 'Continue'...";
      }
      return "Please choose the DAC pair output you will use for motor #" + trimmedNumber(m) + ".  " +
             "For a DC brushless or an AC Induction motor, you probably are using DAC channel " +
             numberText(2 * m - 1) + " and " + numberText(2 * m) + ".  " + LB + LB +
             "When you have made your choices, select 'Continue'...";
    case 4:
      return "Specify the input channel you wish to use for Motor #" + trimmedNumber(m) + ". " + LB +
             "VEXA needs to know whether Amp Fault signal is High-true, Low-true, or Disabled (None). "
             "Also, you must specify if you wish to use the Amp Enable and Position limits." +
             LB + LB +
             "After setting the radio buttons to your settings, press 'Continue' to proceed to the next "
             "step...";
    case 5:
      return "Motor commutation by VEXA requires an on-going commutation feedback. "
             "This is normally done through the an incremental encoder or a resolver. "
             "Please select the encoder channel to be used." +
             LB + LB +
             "Also, please choose quadrature decode. "
             "WARNING!!! IF YOU ARE USING RDX-2 R TO D BOARD, DECODE MUST BE SET TO 7!!!.";
    case 6:
      return std::string(
                 f.linear ? "Now we will attempt to move the motor through one commutation cycle. "
                          : "Now we will attempt to rotate the motor shaft through one commutation cycle. ") +
             "This test will determine the correct polarity for the encoder's decode setting and estimate "
             "the "
             "number of encoder counts per commutation cycle. "
             "After the test, the correct values for encoder decode I-variable I" +
             std::to_string(895 + 5 * m) + " and commutation I-variables Ix70, Ix71 and Ix72 will be set. " +
             LB +
             "Please select a safe DAC output percentage and step-time for the test and choose 'Continue'. " +
             LB + LB +
             "WARNING! ALL CLOSED LOOP MOTOR WILL BECOME OPEN LOOP, AND ANY MOTOR WITH VERTICAL LOAD MUST BE "
             "BREAKED OR PUT IN SAFE POSITION. ";
    case 7:
      return page7Text(f);
    case 8:
      return "This test will locate the motor's approximate zero phase position which is necessary for "
             "commutation. " +
             LB + LB + "Please select the 'Phase This Motor' button for the test and choose 'Continue'. ";
    case 9:
      if (f.kind == MotorKind::Induction) {
        return "Now that we have set commutation encoder variables, the slip gain and the magnitizing "
               "current "
               "must be "
               "chosen according to data from your system. "
               "Please click Slip Gain Estimation button first and enter approperiate values. "
               "Then click Slip Gain And Magnetizing Current Inter-Active Tuning button to enter "
               "approperiate value of Magnetizing Current and test it by pressing Do Open Loop Move.";
      }
      return "Now that we have phased the motor, we must apply the resulting phase register value.  "
             "Depending on the type of sensor you are using for commutation, there are three choices:  "
             "(a) Motionless Fine Phasing, "
             "(b) Motionless Rough Phasing (followed by movement to a reference)," +
             LB +
             "(c) Rough Phasing with Motion (followed by movement to a reference), "
             "For choice (a), you need a resolver or absolute encoder.  "
             "For choice (b), you need Hall effect sensors or 'UVW' tracks on the encoder.  "
             "For choice (c), no additional sensors are needed.  "
             "Please make your selection.";
    case 10:
      return "You must now specify how the resolver's signal will be brought into VEXA.  "
             "If you are using VEXA's RDX-2 (the resolver to digital converter board), please select Yes and "
             "choose the board's multiplexed address."
             "This address is determined by the 'SW1' DIP switch settings on the board (for more details, "
             "refer "
             "to the RDX-2 manual).  " +
             LB + LB + "When you have made your selection, choose 'Continue'.";
    case 11:
    case 16:
      return std::string(page == 11
                             ? "We will now choose a feedback sensor for the motor's position loop.  "
                             : "We will now choose a feedback sensor for the motor's velocity loop.  ") +
             LB + LB + "Please make a selection from the shown choices and select 'Continue'.";
    case 12:
    case 13:
    case 17:
    case 18:
      return feedbackChannelText(page);
    case 14:
      return "DAC bias can introduce error and limit command output from amplifier. To use full range of "
             "available output, it is recommended to adjust the potentiometer in the amplifier, THEN perform "
             "software "
             "DAC offset adjustment using Kelvane. First choose "
             "calibration step size and the maximum DAC voltage limit, and then click Calibrate DAC button. "
             "You may repeat the DAC calibration from larger Calibration step size to smaller Calibration "
             "step "
             "size to "
             "'zero in' the software DAC offset variable I" +
             trimmedNumber(m) + "29. " + LB +
             "Ideally, you want to have bias near 0 volts when o0 command is issued. " + LB + LB +
             "WARNING!!!! Your motor may run away.TO AVOID INJURY AND BREAKAGE, " + LB +
             "MAKE SURE YOUR LOAD IS DETACHED FROM MOTOR!!!!!! ";
    case 15:
      return decodeTestText(15, f.positionChannel);
    case 19:
      return decodeTestText(19, f.velocityChannel);
    case 20:
      return "In Interactive Tuning, you can set your system gain and then Press Do A Step or Do A Parabolic "
             "buttons to find out your system performance. "
             "In Auto-Tuning, you may specify the system performance requirements (Desired Bandwidth and "
             "Damping "
             "Ratio) "
             "so Kelvane can choose gains for you." +
             LB + LB +
             " You may want to try tuning without attaching the load to the motor, and then tune again after "
             "attaching the load to the motor. THE GAIN VALUE OBTAINED AFTER THE LOAD IS ATTACHED ARE THE "
             "TRUE "
             "VALUES FOR YOUR SYSTEM. " +
             LB + LB + "Click on 'Continue' to go on to the next step...";
    case 21:
      return "The homing of the motor can be set to a captureable input "
             "such as the home flag and/or C-channel and/or user flag input. "
             "VEXA home flag default is C-channel of your position encoder. If you "
             "would like to use other user flags for home reference signal, "
             "please select flag channels and signals. You can also select homing "
             "direction and speed by changing the Home Speed.(Toggle " +
             LB + "the button in front of the Home Speed" + LB + "textbox to change the direction of  " + LB +
             "homing.) After selecting home speed, " + LB + "press Home #" + trimmedNumber(m) + " button. " +
             LB + LB + "Afterwards, select 'Continue'" + LB + " to proceed to the next step.";
    case 22:
      return LB + "Congratulations! " + LB + LB + "You have successfully completed the tuning of motor" +
             numberText(m) + ". " + LB + LB +
             "At this point, you are ready to begin to write your motion programs for this motor. " + LB +
             LB +
             "Don't forget to issue a SAVE command in the terminal window and to backup this motor's "
             "settings to "
             "a file. " +
             LB + LB + "To setup another motor, select its corresponding tab at the top.";
    default:
      return "";
  }
}

std::string welcomeText() {
  return "Welcome to Corvane's Interactive Motor Setup Program for VEXA.  "
         "This program will help you to set up your motors expediently.  Specific setup "
         "pages are provided for DC brush, DC-brushless, AC-induction motor commutation setup, and "
         "position and velocity loop tuning.  " +
         LB + LB +
         "Note that Kelvane Tutorial program is NOT compatible with the VEXA2 family of motion "
         "controllers." +
         LB + LB +
         "To begin a setup session, select the 'Start' button below..."
         "Read the Warning, verify your System Description and then "
         "press 'Continue'.";
}

}  // namespace kelvane::wizard
