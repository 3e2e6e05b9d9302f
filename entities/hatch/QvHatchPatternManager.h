#pragma once
#include "entities/hatch/QvHatchPatternLine.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <string_view>
#include <vector>

class QvDbHostAppServices;

// Supplies the definition lines of named hatch patterns: predefined ones from "acad.pat"
// (measurement 0) or "acadiso.pat" (any other), read once each, custom ones from the file
// NAME.pat at every request until found. A predefined file the host's search does not
// find is replaced by its built-in copy. Every pattern read stays cached, by name
// without regard to case, for the manager's life.
class QvHatchPatternManager : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvHatchPatternManager);

  // Kept without a reference: the services outlive the manager they make.
  virtual void setHostServices(QvDbHostAppServices* services) = 0;
  // 0 with the pattern shared into the out array; 5 for a user-defined type, 35 for a
  // custom file not found, 132 for a pattern no file holds or a custom name that could
  // leave its folder (a path separator or ".."). The array is untouched on failure.
  virtual int loadPattern(std::int32_t patternType, const QvString& name, std::int32_t measurement,
                          QvHatchPattern& pattern) = 0;
  // Caches the pattern unless its name is cached; a user-defined type throws 5.
  virtual void addPattern(std::int32_t patternType, const QvString& name, const QvHatchPattern& pattern,
                          std::int32_t measurement) = 0;
};

// The built-in compiled patterns used in place of "acad.pat" and "acadiso.pat"; made by
// the build from our own pattern text.
std::string_view builtInEnglishPatterns();
std::string_view builtInIsoPatterns();

// A named pattern as a file gives it.
struct QvNamedHatchPattern
{
  QvString name;
  QvHatchPattern lines;
};

// The patterns of pattern-file text whose names match the name list (wildcard items
// separated by ","; a name is upper-cased before matching), in file order, angles made
// radians: 0 when one matched at least, else 132.
int readPatternText(std::string_view bytes, const QvString& nameList, std::vector<QvNamedHatchPattern>& patterns);
// The same for a compiled block; values that are not normal numbers read as 0.
int readCompiledPatterns(std::string_view block, const QvString& nameList,
                         std::vector<QvNamedHatchPattern>& patterns);
