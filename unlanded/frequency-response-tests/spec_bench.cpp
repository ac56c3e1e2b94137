/*
 * Times estimateResponseThrough on 65536 samples, first with the default settings and 8192-sample
 * segments, three times over, then with a rectangular window, no overlap and mean detrending. Each
 * figure is CPU time from std::clock averaged over 20 estimates.
 */
#include "tuning/spectral_estimate.h"
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>
using namespace kelvane::tuning;
int main(){
  const size_t N=65536; std::mt19937 g(1); std::normal_distribution<double> n;
  std::vector<double> r(N),u(N),y(N); double v=0,p=0;
  // r is white noise, u subtracts weak position feedback, and v and p integrate twice, so y is the
  // output of a double integrator kept from drifting away.
  for(size_t k=0;k<N;++k){r[k]=n(g);u[k]=r[k]-0.01*p;v+=u[k];p+=v*1e-3;y[k]=p;}
  WelchSettings s; s.segmentLength=8192;
  for(int rep=0;rep<3;++rep){
    auto t0=std::clock();
    // An empty estimate stops the benchmark with status 1 rather than timing no work.
    for(int i=0;i<20;++i){auto x=estimateResponseThrough(r,u,y,2259.0,s); if(x.size()==0) return 1;}
    auto t1=std::clock();
    std::printf("Hann 8192 half overlap: %.2f ms CPU per 64k estimate\n", 1000.0*(t1-t0)/CLOCKS_PER_SEC/20);
  }
  s.window=SpectralWindow::Rectangular; s.overlap=0; s.detrend=Detrend::Mean;
  auto t0=std::clock();
  for(int i=0;i<20;++i){auto x=estimateResponseThrough(r,u,y,2259.0,s);}
  std::printf("rectangular, no overlap: %.2f ms\n", 1000.0*(std::clock()-t0)/CLOCKS_PER_SEC/20);
}
