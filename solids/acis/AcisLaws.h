#pragma once
#include "solids/acis/AcisEntity.h"

#include <charconv>
#include <memory>
#include <string>
#include <vector>

// Laws: an expression text with the data items it refers to, kept as read and written
// back; nothing evaluates them.
namespace ACIS {

class CurveDef;
class SurfaceDef;

// One data item of a law, written after its record name.
class Law_Data
{
public:
  explicit Law_Data(File* model)
      : m_model(model)
  {
  }
  virtual ~Law_Data() = default;
  File* model() const { return m_model; }
  virtual const char* name() const = 0;
  virtual void fileFields(AcisFiler& filer) = 0;

private:
  File* m_model;
};

class Transform_Law_Data : public Law_Data
{
public:
  using Law_Data::Law_Data;
  const char* name() const override { return "TRANS"; }
  void fileFields(AcisFiler& filer) override { filer.transform(m_transform); }

private:
  TransformValue m_transform;
};

class Curve_law_data : public Law_Data
{
public:
  using Law_Data::Law_Data;
  ~Curve_law_data() override;
  const char* name() const override { return "EDGE"; }
  void fileFields(AcisFiler& filer) override;

private:
  std::unique_ptr<CurveDef> m_curve;
  double m_values[2] = {0.0, 0.0};
};

class Surface_law_data : public Law_Data
{
public:
  using Law_Data::Law_Data;
  ~Surface_law_data() override;
  const char* name() const override { return "SURF"; }
  void fileFields(AcisFiler& filer) override;

private:
  std::unique_ptr<SurfaceDef> m_surface;
  QvGeParamRange m_u, m_v;
};

class LawDef
{
public:
  explicit LawDef(File* model)
      : m_model(model)
  {
  }
  LawDef(LawDef&&) = default;
  LawDef& operator=(LawDef&&) = default;
  File* model() const { return m_model; }
  const std::string& text() const { return m_text; }
  std::int32_t dataCount() const { return m_count; }
  const std::vector<std::unique_ptr<Law_Data>>& data() const { return m_data; }

  // Reading first drops the items held. A count above what the input can hold is
  // malformed (13); a negative one reads no items and is written back as read. An
  // item name other than "TRANS", "EDGE" or "SURF" (exact case) is 1359.
  void read(AUXStreamIn& in);
  void write(AUXStreamOut& out);

  // "%lg" of the number.
  void setNumber(double value);
  // "VEC(x,y,z)" with each "%lg".
  void setVector(double x, double y, double z);
  void setText(std::string text) { m_text = std::move(text); }
  void setNullText() { m_text = "null_law"; }
  void clearData();

private:
  bool isNull() const;
  File* m_model;
  std::string m_text = "null_law";
  std::int32_t m_count = 0;
  std::vector<std::unique_ptr<Law_Data>> m_data;
};

// A law with the further laws it drives: the law, a count and that many laws. A
// count beyond the input is malformed (13); a negative one reads no laws and is
// written back as read.
class LawList
{
public:
  explicit LawList(File* model)
      : m_law(model)
  {
  }
  LawDef& law() { return m_law; }
  const LawDef& law() const { return m_law; }
  std::int32_t count() const { return m_count; }
  void fileFields(AcisFiler& filer);

private:
  LawDef m_law;
  std::int32_t m_count = 0;
  std::vector<LawDef> m_laws;
};

// A number as "%lg" (general) or "%f" (fixed) give it with six digits, in any locale.
std::string formatNumber(double value, std::chars_format format);

} // namespace ACIS
