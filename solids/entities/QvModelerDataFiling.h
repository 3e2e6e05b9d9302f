#pragma once
#include "solids/modeler/QvModelerGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

// The pieces of the modeler data's filing in DWG and DXF that stand on their own.

// The ACIS save version a drawing of the DWG version carries: 106 up to R14, 400 for
// the 2000 format, 20800 for 2004 and 21200 for 2007; a newer version throws
// eInvalidInput.
std::uint32_t satVersionForDrawing(int dwgVersion);
// The version to write: 21200 stands for the model's own version, at least 400, when
// a modeler geometry is given; any other version (the kind bits cleared) as it is.
std::uint32_t satVersionToWrite(std::uint32_t version, QvModelerGeometry* geometry);

// SAT text in files has its printable bytes turned: c becomes 159 - c, a tab a space.
// The readers and the DWG writer turn 33 to 127 (127 becomes a space), the DXF writer
// 33 to 126.
enum QvSatTurnRange : int
{
  kSatThroughDelete = 127,
  kSatThroughTilde = 126,
};
std::uint8_t transformSatChar(std::uint8_t c, QvSatTurnRange last);
void transformSatText(std::vector<std::uint8_t>& bytes, QvSatTurnRange last);
void transformSatText(std::string& bytes, QvSatTurnRange last);

// The points a wire of the count keeps when written: all of up to 255; of more, every
// s-th from the first below the last, then the last, s = ceil((count + 1) / 255).
std::vector<std::uint32_t> decimatedPointIndices(std::uint32_t count);

// One DXF group of SAT text: a whole line (1), or a piece of 255 characters of a
// longer one (3) that the following groups continue.
struct SatGroup
{
  int code;
  std::string text;
};
// SAT bytes cut into lines at CR and LF (empty lines dropped), each line into groups.
std::vector<SatGroup> splitSatLines(const std::vector<std::uint8_t>& bytes, bool transform);

// Puts SAT lines back together from groups 1 and 3: a group 1 ends a line; pieces of
// groups 3 wait for it, unless they hold fewer than 255 characters and so end a line
// themselves. Every line ends with a line feed.
class SatLineJoiner
{
public:
  explicit SatLineJoiner(bool transform)
      : m_transform(transform)
  {
  }
  void line(const std::string& text);
  void piece(const std::string& text);
  // The text, with what was pending as its last line.
  const std::string& finish();

private:
  void emit(std::string line);

  bool m_transform;
  bool m_pending = false;
  std::string m_pieces;
  std::string m_text;
};

// A new on-demand modeler geometry (eNotInitializedYet while its class is not
// registered).
QvSmartPtr<QvModelerGeometry> newOnDemandModelerGeometry();
