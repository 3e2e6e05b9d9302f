#!/bin/sh
# Writes QvBuiltinStrokeFont.cpp, the stroke data of the built-in fonts, from the roman
# simplex and Greek simplex fonts of the Debian package hershey-fonts-data (see
# BUILTIN-FONT-LICENCE.txt). Run once from this folder; the output is kept as source.
set -e
data=${1:-/usr/share/hershey-fonts}
{
  echo '// Written by make_builtin_stroke_font.sh from the roman simplex and Greek simplex'
  echo '// stroke fonts of hershey-fonts-data; the data'"'"'s licence and acknowledgements are in'
  echo '// BUILTIN-FONT-LICENCE.txt.'
  echo '#include "fonts/QvBuiltinStrokeFont.h"'
  echo
  echo 'const std::string_view kBuiltinStrokeFontText = R"STROKES('
  cat "$data/rowmans.jhf"
  echo ')STROKES";'
  echo
  echo 'const std::string_view kBuiltinGreekStrokeText = R"STROKES('
  cat "$data/greeks.jhf"
  echo ')STROKES";'
} > QvBuiltinStrokeFont.cpp
