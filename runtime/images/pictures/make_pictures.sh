#!/usr/bin/env bash
# Draws the pictures the program carries in its resources (pictures.qrc):
#   TV.GIF       598 x 478, the names form's frame: a wooden television set
#                whose screen (52,54)-(444,358) is where the contact's
#                picture is placed, with a bottom panel under the file name
#                entry and the ADD button;
#   BUBBLES.BMP  64 x 64, the design-time content of the contact's picture.
# Run it again after changing a drawing; the results are committed.
set -euo pipefail
cd "$(dirname "$0")"

convert -size 598x478 xc:none \
  -fill '#8b5a2b' -stroke '#4a2e12' -strokewidth 6 -draw 'roundrectangle 3,3 594,458 34,34' \
  -stroke '#7a4d23' -strokewidth 2 -fill none \
  -draw 'bezier 14,24 150,34 300,14 584,26' \
  -draw 'bezier 14,390 200,398 380,380 584,392' \
  -draw 'line 460,48 460,366' \
  -stroke '#4a2e12' -strokewidth 4 -fill '#3a2414' \
  -draw 'rectangle 60,458 124,475' -draw 'rectangle 474,458 538,475' \
  -fill '#262626' -stroke '#111111' -strokewidth 3 -draw 'roundrectangle 38,40 458,372 26,26' \
  -fill '#3d4c47' -stroke '#1a1a1a' -strokewidth 2 -draw 'roundrectangle 52,54 444,358 18,18' \
  -fill none -stroke '#5f726b' -strokewidth 3 -draw 'arc 66,66 250,180 190,250' \
  -fill '#d9c9a3' -stroke '#4a2e12' -strokewidth 3 -draw 'roundrectangle 474,44 580,370 14,14' \
  -fill '#2a2a2a' -stroke '#bfb08a' -strokewidth 4 \
  -draw 'circle 527,104 527,76' -draw 'circle 527,190 527,162' \
  -stroke '#e8e0c8' -strokewidth 4 -draw 'line 527,104 527,82' -draw 'line 527,190 546,171' \
  -stroke '#6b5a3a' -strokewidth 4 \
  -draw 'line 492,244 562,244' -draw 'line 492,260 562,260' -draw 'line 492,276 562,276' \
  -draw 'line 492,292 562,292' -draw 'line 492,308 562,308' -draw 'line 492,324 562,324' \
  -draw 'line 492,340 562,340' \
  -fill '#5e3a1c' -stroke '#3a2414' -strokewidth 3 -draw 'roundrectangle 24,380 574,446 12,12' \
  -fill '#c0a060' -stroke '#3a2414' -strokewidth 2 -draw 'circle 548,413 548,403' \
  TV.GIF

convert -size 64x64 gradient:'#a8d8f8-#1c4f96' \
  -fill '#cfeaff80' -stroke white -strokewidth 1.5 \
  -draw 'circle 20,22 20,8' -draw 'circle 45,40 45,28' -draw 'circle 18,50 18,44' \
  -draw 'circle 50,12 50,7' -draw 'circle 34,56 34,53' \
  -fill white -stroke none \
  -draw 'circle 15,16 15,13' -draw 'circle 41,35 41,32' -draw 'circle 16,48 16,47' \
  -draw 'circle 48,10 48,9' \
  -alpha off -type TrueColor BMP3:BUBBLES.BMP
