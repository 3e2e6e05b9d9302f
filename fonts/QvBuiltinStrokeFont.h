#pragma once
#include <string_view>

// The stroke-font text (QvStrokeFont.h) the built-in fonts are made from: roman simplex,
// the space to the tilde.
extern const std::string_view kBuiltinStrokeFontText;
