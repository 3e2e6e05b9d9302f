#pragma once
#include <string>
#include <string_view>

// An R12 DXF drawing of one block "BLK" holding a line and a circle, and one INSERT of it.
inline constexpr std::string_view kR12DrawingWithABlock =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
    "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nBLK\n70\n0\n10\n0\n20\n0\n30\n0\n"
    "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n10\n31\n0\n"
    "0\nCIRCLE\n8\n0\n10\n5\n20\n5\n30\n0\n40\n3\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nBLK\n10\n20\n20\n0\n30\n0\n"
    "0\nENDSEC\n0\nEOF\n";

// The same drawing whose BLOCK lost its name: its group 2 and the value.
inline std::string r12DrawingWithANamelessBlock()
{
  std::string text(kR12DrawingWithABlock);
  const std::string_view name = "0\nBLOCK\n8\n0\n2\nBLK\n";
  text.replace(text.find(name), name.size(), "0\nBLOCK\n8\n0\n");
  return text;
}
