#pragma once
#include "database/drawing/QvDbDatabase.h"
#include "entities/text/QvDbText.h"

// Every justified text, attribute and definition of the drawing placed from its alignment
// point, as a DXF read places them: a DWG drawing then shows what its DXF twin shows.
inline void justifyTexts(QvDbDatabase* drawing)
{
  for (std::uint64_t handle = 1; handle < drawing->handseed(); ++handle) {
    const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue(handle));
    if (id.isNullId() || id.wasErased())
      continue;
    const QvSmartPtr<QvDbText> text = QvDbText::cast(id.fetchObject(kForWrite).get());
    if (text && (text->horizontalMode() != 0 || text->verticalMode() != 0))
      text->adjustAlignment();
  }
}
