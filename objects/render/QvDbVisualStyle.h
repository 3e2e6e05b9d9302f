#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvCmColor.h"
#include "database/core/QvDbObject.h"

#include <cstdint>

// The settings of a visual style, named by the DXF group of each; the system gives them no
// meaning and keeps them as read.
struct VisualStyleComponentA
{
  std::int32_t int90 = 0;
  std::int32_t short71 = 0;
  std::int32_t short72 = 0;
  std::int32_t short73 = 0;
  double real40 = 0.0;
  double real41 = 0.0;
  // Never filed.
  QvCmColor unfiledColor;
  QvCmColor color63;

  bool operator==(const VisualStyleComponentA&) const = default;
};

struct VisualStyleComponentB
{
  std::int32_t short77 = 0;
  std::int32_t short78 = 1;
  std::int16_t short79 = 0;
  std::int32_t short170 = 0;
  std::int16_t short171 = 0;
  bool bool290 = false;
  std::int32_t short74 = 0;
  std::int32_t int91 = 0;
  std::int32_t short75 = 1;
  double real42 = 0.0;
  std::int32_t int92 = 0;
  double real43 = 0.0;
  std::int32_t short76 = 0;
  QvCmColor color66;
  QvCmColor color67;
  QvCmColor color64;
  QvCmColor color65;

  bool operator==(const VisualStyleComponentB&) const = default;
};

struct QvVisualStyle : VisualStyleComponentA, VisualStyleComponentB
{
  std::int32_t int93 = 0;
  std::int32_t int173 = 0;
  double real44 = 0.0;
  QvString text2;
  std::int32_t short70 = 0;
  std::int32_t short175 = 1;
  QvCmColor color62;
  std::int16_t short174 = 0;
  double real45 = 0.0;
  bool bool291 = false;

  bool operator==(const QvVisualStyle&) const = default;
};

class QvDbVisualStyleImpl : public QvDbObjectImpl, public QvVisualStyle
{
public:
  // Marked with "AcDbSavedByObjectVersion" for releases up to 2004; the mark goes on reading.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
};

// A visual style: how a view is shaded.
class QvDbVisualStyle : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbVisualStyle);
  QV_DECLARE_DB_FACTORY(QvDbVisualStyle);

  QvVisualStyle settings() const;
  void setSettings(const QvVisualStyle& settings);
  // A marked colour 63 also sets short73 to 4; a marked colour 66 sets bit 8 of int92.
  void setColor63(const QvCmColor& color, bool mark);
  void setColor66(const QvCmColor& color, bool mark);

  // DWG files carry real44 as a whole number (truncated) and no colour 62, which their
  // reader sets to index 5; copies and undo keep both as they are.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbVisualStyle(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbVisualStyleImpl* impl() const { return static_cast<QvDbVisualStyleImpl*>(objectImpl()); }
};
