/*
 * Prints the resonances and anti-resonances findFeatures picks out of a noise-free two-mass
 * response from 5 to 600 Hz in 0.5 Hz steps. It then prints the magnitude with the 1/s² slope
 * removed at chosen frequencies.
 */
#include "tuning/loop_response.h"
#include <cstdio>
#include <cmath>
#include <numbers>
using namespace kelvane::tuning; using cd=std::complex<double>;
int main(){
  FrequencyResponse r;
  double ratio=1, fr=300, z=0.1;
  for(double hz=5;hz<=600;hz+=0.5){
    // Scaling by √(1+ratio) puts the resonance at fr = 300 Hz and the anti-resonance at 300/√2 ≈
    // 212 Hz.
    const cd s(0,2*std::numbers::pi*hz); double wa=2*std::numbers::pi*fr/std::sqrt(1+ratio);
    cd spring=2*z*wa*s+wa*wa; cd v=(s*s+spring)/(s*s*(s*s+(1+ratio)*spring));
    r.frequencyHz.push_back(hz); r.response.push_back(v); r.coherence.push_back(1);
  }
  auto f=findFeatures(r,5,600);
  for(auto&x:f.resonances) printf("res %g %g %g\n",x.hz,x.magnitudeDb,x.prominenceDb);
  for(auto&x:f.antiResonances) printf("anti %g %g %g\n",x.hz,x.magnitudeDb,x.prominenceDb);
  // Adding 40·log10(hz) cancels the −40 dB per decade of the double integrator. Sample i is
  // (hz−5)/0.5, e.g. 150 Hz is index 290.
  for(double hz: {150.,200.,212.,250.,280.,300.,320.,350.,400.,450.,500.,600.}){ size_t i=(hz-5)/0.5; printf("%g %g\n",hz,r.magnitudeDb(i)+40*std::log10(hz));}
}
