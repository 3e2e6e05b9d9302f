#pragma once
#include <string_view>

// The stroke-font texts (QvStrokeFont.h) the built-in fonts are made from: roman simplex,
// the space to the tilde, and Greek simplex, whose Greek letters stand at the Latin
// letters A to X and a to x.
extern const std::string_view kBuiltinStrokeFontText;
extern const std::string_view kBuiltinGreekStrokeText;
