#include "AcisSubtypeFixtures.h"

#include "AcisSamples.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisStreams.h"

using namespace ACIS;

std::string subtypeText(SUBTYPE_OBJECT& subtype, std::int32_t version, int* code)
{
  subtype.model()->resetSubtypeNumbers();
  std::string text;
  AUXStreamOutTextOD out(text, version, 1e-7);
  const int result = errorCodeOf([&] { writeSubtype(subtype, out); });
  if (code)
    *code = result;
  return text;
}

SubtypeTrip subtypeTrip(File& model, const std::string& text, std::int32_t version, std::int32_t writeVersion)
{
  SubtypeTrip trip;
  const std::vector<std::uint8_t> bytes = bytesOf(text + " #");
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, version);
  trip.code = errorCodeOf([&] { trip.subtype = readSubtype(model, in); });
  if (trip.code != 0 || !trip.subtype)
    return trip;
  const std::int32_t target = writeVersion ? writeVersion : version;
  trip.text = subtypeText(*trip.subtype, target, &trip.writeCode);
  if (trip.writeCode != 0)
    return trip;
  model.resetSubtypeNumbers();
  std::string binary;
  AUXStreamOutBinaryOD out(binary, target, 1e-7);
  writeSubtype(*trip.subtype, out);
  out.writeRecordEnd();
  const std::vector<std::uint8_t> binaryBytes = bytesOf(binary);
  ByteSource binarySource(binaryBytes);
  AUXStreamInBinaryOD binaryIn(binarySource, target);
  File again;
  SUBTYPE_OBJECT* read = readSubtype(again, binaryIn);
  if (read)
    trip.fromBinary = subtypeText(*read, target);
  return trip;
}
