#include "solids/acis/AcisLaws.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFieldFiling.h"
#include "solids/acis/AcisGeometry.h"

namespace ACIS {
namespace {

// A data item takes at least its name's length and a few letters.
constexpr std::size_t kMinDataBytes = 6;
// A law takes at least a string of a few letters.
constexpr std::size_t kMinLawBytes = 4;

struct LawDataRow
{
  const char* name;
  std::unique_ptr<Law_Data> (*make)(File*);
};
template <class T> std::unique_ptr<Law_Data> makeData(File* model)
{
  return std::make_unique<T>(model);
}
constexpr LawDataRow kLawData[] = {
    {"TRANS", makeData<Transform_Law_Data>},
    {"EDGE", makeData<Curve_law_data>},
    {"SURF", makeData<Surface_law_data>},
};

} // namespace

Curve_law_data::~Curve_law_data() = default;

void Curve_law_data::fileFields(AcisFiler& filer)
{
  fileCurveDef(filer, model(), m_curve);
  filer.real(m_values[0]);
  filer.real(m_values[1]);
}

Surface_law_data::~Surface_law_data() = default;

void Surface_law_data::fileFields(AcisFiler& filer)
{
  fileSurfaceDef(filer, model(), m_surface);
  fileInterval(filer, m_u);
  fileInterval(filer, m_v);
}

bool LawDef::isNull() const
{
  return equalsNoCase(m_text, "null_law");
}

void LawDef::read(AUXStreamIn& in)
{
  clearData();
  m_text = in.readString();
  if (isNull())
    return;
  AcisFiler filer(in);
  fileCount(filer, m_count, kMinDataBytes, true);
  for (std::int32_t i = 0; i < m_count; ++i) {
    const std::string name = in.readString();
    const LawDataRow* row = nullptr;
    for (const LawDataRow& candidate : kLawData)
      if (name == candidate.name)
        row = &candidate;
    if (!row)
      fail(kAcisInconsistent);
    m_data.push_back(row->make(m_model));
    m_data.back()->fileFields(filer);
  }
}

void LawDef::write(AUXStreamOut& out)
{
  out.writeString(m_text);
  out.newLine();
  if (isNull())
    return;
  // A count read as negative goes back as read; otherwise the items held.
  out.writeLong(m_count < 0 ? m_count : std::int32_t(m_data.size()));
  out.newLine();
  AcisFiler filer(out);
  for (const std::unique_ptr<Law_Data>& item : m_data) {
    out.writeString(item->name());
    item->fileFields(filer);
    out.newLine();
  }
}

void LawList::fileFields(AcisFiler& filer)
{
  fileLaw(filer, m_law);
  fileCount(filer, m_count, kMinLawBytes, true);
  if (filer.reading()) {
    m_laws.clear();
    for (std::int32_t i = 0; i < m_count; ++i)
      m_laws.emplace_back(m_law.model());
  }
  for (LawDef& law : m_laws)
    fileLaw(filer, law);
}

void LawDef::setNumber(double value)
{
  m_text = formatNumber(value, std::chars_format::general);
}

void LawDef::setVector(double x, double y, double z)
{
  const auto g = std::chars_format::general;
  m_text = "VEC(" + formatNumber(x, g) + "," + formatNumber(y, g) + "," + formatNumber(z, g) + ")";
}

void LawDef::clearData()
{
  m_data.clear();
  m_count = 0;
}

std::string formatNumber(double value, std::chars_format format)
{
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, format, 6);
  return std::string(text, result.ptr);
}

} // namespace ACIS
