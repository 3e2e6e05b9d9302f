#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "objects/fields/QvDbField.h"
#include "objects/values/QvValue.h"
#include "QvBenchToolkit.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

// Values formatted per second over a mix of %-codes and kinds (sizes, words, file names,
// printf conversions, units, points, date pictures), and plain-text fields composed per
// second: a "_text" field of 8 children, each child a field without children.

namespace {

constexpr int kChildren = 8;

std::vector<QvSmartPtr<QvValue>> formattedMix()
{
  const std::function<void(QvValue&)> values[] = {
      [](QvValue& v) { v.setLong(5000), v.setFormatString(u"%.1f KB%by2"); },
      [](QvValue& v) { v.setLong(1), v.setFormatString(u"%tc1%bl1"); },
      [](QvValue& v) { v.setLong(42), v.setFormatString(u"#%05d items"); },
      [](QvValue& v) { v.setText(u"C:\\dwg\\plan.dwg"), v.setFormatString(u"%fn2%tc3"); },
      [](QvValue& v) { v.setReal(2.5), v.setFormatString(u"%.2f"); },
      [](QvValue& v) { v.setReal(1234.5678), v.setFormatString(u"%lu2%pr3%ps[L=, m]"); },
      [](QvValue& v) { v.setPoint3d(QvGePoint3d(1, 2.5, -3)), v.setFormatString(u"%lu2%pr2%pt7%ls44"); },
      [](QvValue& v) { v.setDate(1709642096), v.setFormatString(u"dd/MM/yyyy HH:mm"); },
  };
  std::vector<QvSmartPtr<QvValue>> made;
  for (const auto& set : values) {
    QvSmartPtr<QvValue> value = QvValue::makeValue();
    set(*value);
    made.push_back(value);
  }
  return made;
}

void formatValues(benchmark::State& state)
{
  const std::vector<QvSmartPtr<QvValue>> values = formattedMix();
  std::int64_t formatted = 0;
  for (auto _ : state) {
    for (const QvSmartPtr<QvValue>& value : values)
      benchmark::DoNotOptimize(value->getDisplayText());
    formatted += std::int64_t(values.size());
  }
  state.SetItemsProcessed(formatted);
}

QvDbObjectId plainTextField(QvDbDatabase* drawing)
{
  QvString code;
  std::vector<QvDbObjectId> children;
  for (int i = 0; i < kChildren; ++i) {
    QvSmartPtr<QvDbField> child = QvDbField::makeObject();
    child->setEvaluatorId(u"AcVar");
    child->setFieldCode(u"\\AcVar Author");
    child->setValueString(QvString::format(u"part %d", i));
    children.push_back(drawing->addObject(child.get()));
    code += QvString::format(u"text %d %%<\\_FldIdx %d>%% ", i, i);
  }
  QvSmartPtr<QvDbField> field = QvDbField::makeObject();
  field->setEvaluatorId(u"_text");
  field->setFieldCode(code);
  field->setChildIds(children);
  return drawing->addObject(field.get());
}

void composeFields(benchmark::State& state, const QvDbObjectId& fieldId)
{
  const QvSmartPtr<QvDbField> field(fieldId.openObjectOrThrow(kForRead));
  std::int64_t composed = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(field->composeFieldText(QvDbField::kComposeValue));
    ++composed;
  }
  state.SetItemsProcessed(composed);
}

} // namespace

int main(int argc, char** argv)
{
  BenchDatabaseToolkit toolkit(&argc, argv);
  QvDbHostAppServices& host = toolkit.host();
  const QvSmartPtr<QvDbDatabase> drawing = host.makeDatabase(true, 0);
  const QvDbObjectId fieldId = plainTextField(drawing.get());
  benchmark::RegisterBenchmark("values/formatted", &formatValues);
  benchmark::RegisterBenchmark("fields/composed", [&](benchmark::State& state) { composeFields(state, fieldId); });
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
