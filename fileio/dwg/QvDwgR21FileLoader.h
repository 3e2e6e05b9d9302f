#pragma once
#include "fileio/dwg/QvDwgR18FileLoader.h"
#include "fileio/dwg/QvDwgR18FileRecover.h"

// The loader of 2007-format drawings: the 2004 loader's reading over the 2007 container,
// whose pages are Reed-Solomon coded and compressed the 2007 way. The header and classes
// sections and every object record keep their texts, in UTF-16, in a string part of
// their own (QvDwgFileSplitStream).
class QvDwgR21FileLoader : public QvDwgR18FileLoader
{
  QV_DECLARE_MEMBERS(QvDwgR21FileLoader);

protected:
  int formatVersion() const override;
};

// The recovering loader of 2007-format drawings: the 2004 recovery over the 2007
// container, which reports each page it mended from its parity and each it lost.
class QvDwgR21FileRecover : public QvDwgR18FileRecover
{
  QV_DECLARE_MEMBERS(QvDwgR21FileRecover);

protected:
  int formatVersion() const override;
};
