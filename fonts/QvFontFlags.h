#pragma once

// The flags word of a font: what its header says it is, set when the font is read.
enum QvFontFlag : int
{
  kFontBigFont = 0x001,
  kFontUnifont = 0x002,
  kFontShapes10 = 0x004,
  kFontShapes11 = 0x008,
  // The font defines both shape 127 and shape 248 and is not a "shapes 1.1" font.
  kFontSymbolShapes = 0x010,
  kFontTrueType = 0x020,
  // The font of tolerance symbols, among the built-in fonts.
  kFontToleranceSymbols = 0x040,
  // Chooses the plus/minus code of the text iterator; no font reader sets it.
  kFontPlusMinus177 = 0x080,
  kFontShapesFile11 = 0x100,
};
