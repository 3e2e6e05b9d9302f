#pragma once
#include <cstdint>

// Which forms of DXF carry a field.
enum QvDxfForm : std::uint8_t
{
  kDxfCurrent = 0x1,
  kDxfR12 = 0x2,
  kDxfBoth = kDxfCurrent | kDxfR12,
};

// The DXF side of a declared field: its group code (whose value type says how the value
// travels), the forms that carry it and what leaves it out of a file. A field declared
// without a group is filed in DWG only; one marked dxfOnly() in DXF only, where a DXF
// file places it apart from its DWG place.
struct QvDxfGroup
{
  constexpr QvDxfGroup() = default;
  constexpr QvDxfGroup(int groupCode)
      : code(std::int16_t(groupCode))
  {
  }

  // Not in R12 files.
  constexpr QvDxfGroup currentOnly() const { return with(&QvDxfGroup::forms, std::uint8_t(kDxfCurrent)); }
  // In R12 files only.
  constexpr QvDxfGroup r12Only() const { return with(&QvDxfGroup::forms, std::uint8_t(kDxfR12)); }
  constexpr QvDxfGroup dxfOnly() const { return with(&QvDxfGroup::notInDwg, true); }
  // Left out while the value is null or empty.
  constexpr QvDxfGroup ifSet() const { return with(&QvDxfGroup::skipUnset, true); }
  // A text written as a symbol name: in the drawing's code page, without the escapes of
  // free text.
  constexpr QvDxfGroup symbolName() const { return with(&QvDxfGroup::isName, true); }
  // Reals, angles, points and vectors with 16 significant digits.
  constexpr QvDxfGroup precise() const { return with(&QvDxfGroup::digits, std::int8_t(16)); }
  // Integer bits that travel inverted.
  constexpr QvDxfGroup inverting(std::uint8_t bits) const { return with(&QvDxfGroup::invertedBits, bits); }
  // Left out while the value equals the default, unless the filer writes defaults.
  constexpr QvDxfGroup orDefault(double value) const
  {
    QvDxfGroup group = with(&QvDxfGroup::hasDefault, true);
    group.defaultValue = value;
    return group;
  }

  bool inDxf(QvDxfForm form) const { return code >= 0 && (forms & form) != 0; }

  std::int16_t code = -1;
  std::uint8_t forms = kDxfBoth;
  bool notInDwg = false;
  bool skipUnset = false;
  bool isName = false;
  bool hasDefault = false;
  std::int8_t digits = -1;
  std::uint8_t invertedBits = 0;
  double defaultValue = 0.0;

private:
  template <class T>
  constexpr QvDxfGroup with(T QvDxfGroup::*field, T value) const
  {
    QvDxfGroup group = *this;
    group.*field = value;
    return group;
  }
};
