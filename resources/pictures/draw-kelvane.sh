#!/usr/bin/env bash
# Draws kelvane.png, the program picture (splash, about window, the column beside the wizard pages), with
# ImageMagick: a motor, a step response and the program's name on the program's dark blue.
set -euo pipefail
cd "$(dirname "$0")"
lines=$(python3 -c "
import math
pts=[(290,190),(300,190)]
for i in range(0,191,2):
    t=i/190*4.0; wn=4.0; z=0.35; wd=wn*math.sqrt(1-z*z)
    y=1-math.exp(-z*wn*t)*(math.cos(wd*t)+z/math.sqrt(1-z*z)*math.sin(wd*t))
    pts.append((300+i, 190-100*y))
print(' '.join('-draw \"line %.1f,%.1f %.1f,%.1f\"'%(a[0],a[1],b[0],b[1]) for a,b in zip(pts,pts[1:])))")
eval convert -size 520x400 gradient:"'#16305a'-'#0a1428'" \
  -stroke "'#c8d4e4'" -strokewidth 4 -fill "'#2c4a78'" -draw "'roundrectangle 40,60 200,180 14,14'" \
  -fill "'#1c3460'" -draw "'circle 120,120 120,78'" \
  -fill "'#c8d4e4'" -stroke none -draw "'rectangle 200,111 250,129'" \
  -fill "'#ffb347'" -draw "'circle 120,120 120,106'" \
  -stroke "'#c8d4e4'" -strokewidth 2 -fill none -draw "'line 52,70 52,170'" -draw "'line 188,70 188,170'" \
  -stroke "'#7f9cc0'" -strokewidth 2 -draw "'line 290,190 492,190'" -draw "'line 290,190 290,50'" \
  -stroke "'#4a6a94'" -strokewidth 1 -draw "'line 290,90 492,90'" \
  -stroke "'#5fb3ff'" -strokewidth 3 "$lines" \
  -fill "'#e8eef6'" -stroke none -font DejaVu-Sans-Bold -pointsize 54 -gravity north -annotate +0+222 Kelvane \
  -fill "'#9fc4ec'" -font DejaVu-Sans -pointsize 18 -annotate +0+300 "'Servo motor setup and tuning'" \
  -fill "'#7f9cc0'" -pointsize 14 -annotate +0+334 "'for the VEXA1 motion controller'" \
  kelvane.png
